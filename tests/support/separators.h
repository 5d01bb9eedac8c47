#pragma once

#include "sysutils.h"

#include <gtest/gtest.h>

// Every test sets the separators it means and gets the process-wide settings back afterwards.
class SeparatorTest : public ::testing::Test {
protected:
  void SetUp() override { Saved_ = FormatSettings(); }
  void TearDown() override { FormatSettings() = Saved_; }

  static void UseSeparators(char Decimal, char Thousand) {
    FormatSettings().DecimalSeparator = Decimal;
    FormatSettings().ThousandSeparator = Thousand;
  }

private:
  TFormatSettings Saved_;
};

template <class Param>
class SeparatorTestWithParam : public SeparatorTest, public ::testing::WithParamInterface<Param> {};

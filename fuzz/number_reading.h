#pragma once

#include "fuzz_check.h"
#include "numtext.h"
#include "sysutils.h"

#include <string>

enum class Outcome { Value, Default, Overflow };

struct Reading {
  Outcome Kind;
  double Value;
  bool operator==(const Reading& Other) const {
    return Kind == Other.Kind && (Kind != Outcome::Value || Value == Other.Value);
  }
};

// TextToFloatDef's answer. Two different defaults tell a default from a value that happens to
// equal one.
inline Reading Read(const std::string& Text) {
  try {
    const double A = TextToFloatDef(Text, -1.5);
    const double B = TextToFloatDef(Text, 2.5);
    if (A == -1.5 && B == 2.5)
      return {Outcome::Default, 0};
    FUZZ_CHECK(A == B);
    return {Outcome::Value, A};
  } catch (const EOverflow&) {
    return {Outcome::Overflow, 0};
  }
}

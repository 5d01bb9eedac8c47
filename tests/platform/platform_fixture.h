#pragma once

#include "application.h"
#include "msgbox_driver.h"

#include <QMessageBox>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// An application whose error boxes are recorded, with a 400 x 300 form to put controls on.
struct PlatformTest : ::testing::Test {
  TApplication App;
  std::vector<std::string> Errors;
  TForm* Form = nullptr;
  void SetUp() override {
    App.ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
    Form = new TForm(&App);
    Form->SetBounds(0, 0, 400, 300);
  }
};

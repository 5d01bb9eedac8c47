#pragma once

#include "application.h"
#include "formloader.h"
#include "temp_folder.h"

#include <unistd.h>

// A fresh folder, made the current directory, and an application whose error boxes are
// recorded.
class SettingsTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    char Buffer[4096];
    ASSERT_NE(getcwd(Buffer, sizeof Buffer), nullptr);
    OldDir = Buffer;
    ASSERT_EQ(chdir(Dir.c_str()), 0);
    App = std::make_unique<TApplication>();
    App->ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
  }
  void TearDown() override {
    App.reset();
    ASSERT_EQ(chdir(OldDir.c_str()), 0);
    TempFolderTest::TearDown();
  }

  std::string OldDir;
  std::unique_ptr<TApplication> App;
  std::vector<std::string> Errors;
};

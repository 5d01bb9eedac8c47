/*
 * Gives each test its own new folder under the system temporary directory, made in SetUp and
 * removed with everything in it in TearDown. Path, Put, Get and Entries take names relative to
 * Dir, so they rely on SetUp having run first.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder for each test, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Template = (std::filesystem::temp_directory_path() / "inifile-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the template must
    // be writable; if creation fails, the test stops here.
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template;
  }
  void TearDown() override {
    std::error_code Ignored;
    // Errors are swallowed, so a folder that cannot be removed never fails the test.
    std::filesystem::remove_all(Dir, Ignored);
  }

  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }

  void Put(const std::string& Name, const std::string& Bytes) const {
    // Truncating makes Put replace whatever the file held before.
    std::ofstream Out(Path(Name), std::ios::binary | std::ios::trunc);
    Out << Bytes;
    ASSERT_TRUE(Out.good());
  }

  std::string Get(const std::string& Name) const {
    std::ifstream In(Path(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  // Names in a folder below Dir, sorted: shows a temporary file left behind.
  std::vector<std::string> Entries(const std::string& Sub = "") const {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Sub.empty() ? Dir : Path(Sub)))
      Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  std::string Dir;
};

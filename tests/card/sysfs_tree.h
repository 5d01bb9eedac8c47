#pragma once

// A Linux counter device's sysfs files, written the way the kernel shows them (text ending in a
// newline, the device's folder reached through a link in bus/counter/devices), and a Driver
// over them on a clock the test moves by hand.

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "driver.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

class SysfsTreeTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Readable by the unprivileged user some tests drop to.
    fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    Vars["ZELKDRV_SYSFS_ROOT"] = Dir;
    Vars["XDG_CONFIG_HOME"] = Dir + "/config";
    Vars["XDG_CONFIG_DIRS"] = Dir + "/xdg";
  }

  // The device's own folder, as the kernel places it under devices/: below its parent device,
  // encoder.counterN unless it was added under another.
  std::string Device(const std::string& Name = "counter0") const {
    const auto It = Parents.find(Name);
    return Dir + "/devices/platform/" + (It == Parents.end() ? "encoder." + Name : It->second) +
           "/" + Name;
  }

  // Adds a device named Name ("counter0") with Counts counts, as interrupt-cnt shows them: its
  // platform device (Parent, where not empty) bound to interrupt-cnt, and a count, enable
  // (written 1 here), function and name for each.
  void AddDevice(const std::string& Name = "counter0", int Counts = 1,
                 const std::string& Label = "interrupt-counter", const std::string& Parent = "") {
    if (Parent.empty())
      Parents.erase(Name);
    else
      Parents[Name] = Parent;
    fs::create_directories(Device(Name));
    fs::create_directories(Dir + "/bus/counter/devices");
    fs::create_directories(Dir + "/bus/platform/drivers/interrupt-cnt");
    fs::create_symlink(Device(Name), Dir + "/bus/counter/devices/" + Name);
    // A parent bound again keeps its link.
    const fs::path Bound = fs::path(Device(Name)).parent_path() / "driver";
    if (!fs::is_symlink(Bound))
      fs::create_symlink(Dir + "/bus/platform/drivers/interrupt-cnt", Bound);
    Attr(Name, "name", Label);
    for (int I = 0; I < Counts; ++I) {
      const std::string C = "count" + std::to_string(I);
      fs::create_directories(Device(Name) + "/" + C);
      Attr(Name, C + "/count", "0");
      Attr(Name, C + "/enable", "1");
      Attr(Name, C + "/function", "increase");
      Attr(Name, C + "/name", "Channel " + std::to_string(I) + " Count");
    }
  }

  // Its platform device goes with it, as when the card is unplugged; or, Unbound, only the
  // counter device goes, as when its driver is unbound from the parent that stays.
  void RemoveDevice(const std::string& Name = "counter0", bool Unbound = false) {
    fs::remove(Dir + "/bus/counter/devices/" + Name);
    fs::remove_all(Unbound ? fs::path(Device(Name)) : fs::path(Device(Name)).parent_path());
  }

  // Rewrites an attribute in place, as the kernel shows a new value through the same file. Not
  // truncated to nothing first, which makes ext4 write the file out at its close.
  void Attr(const std::string& Name, const std::string& File, const std::string& Value,
            bool Newline = true) const {
    const std::string Text = Value + (Newline ? "\n" : "");
    const int Fd =
        ::open((Device(Name) + "/" + File).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(Fd, 0) << File;
    EXPECT_EQ(::pwrite(Fd, Text.data(), Text.size(), 0), ssize_t(Text.size()));
    EXPECT_EQ(::ftruncate(Fd, off_t(Text.size())), 0);
    ::close(Fd);
  }
  std::string AttrText(const std::string& Name, const std::string& File) const {
    std::ifstream In(Device(Name) + "/" + File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  // Moves count0 of counter0 to Value.
  void Count(uint64_t Value, const std::string& Name = "counter0") {
    Attr(Name, "count0/count", std::to_string(Value));
  }

  void At(double Seconds) {
    Now = std::chrono::nanoseconds(5'000'000'000) +
          std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(Seconds));
  }

  zelkdrv::Environment Env() {
    return {[this](const char* Name) -> const char* {
              auto It = Vars.find(Name);
              return It == Vars.end() ? nullptr : It->second.c_str();
            },
            [this] { return Now; }, Err};
  }

  // The start sequence countertest runs.
  static void Start(zelkdrv::Driver& D, double Mult = 1.0) {
    D.CreateDriver(0);
    D.SetCounterMultiplier(1, Mult);
    D.SetCntSpeedMultiplier(1, Mult);
    D.SetCounterMultiplier(2, 0.0001);
    D.EnableCounter(1, -1);
    D.EnableCounter(2, -1);
    D.SetCounter(2, 0.0);
    D.SetCounter(1, 0.0);
  }

  // The lines of stderr, or of All, that contain Text.
  int Said(const std::string& Text) const { return Said(Err.str(), Text); }
  static int Said(const std::string& All, const std::string& Text) {
    std::istringstream In(All);
    int N = 0;
    for (std::string Line; std::getline(In, Line);)
      N += Line.find(Text) != std::string::npos;
    return N;
  }

  std::map<std::string, std::string> Vars;
  // The parent device of each counter device added under one of the test's choosing.
  std::map<std::string, std::string> Parents;
  std::chrono::nanoseconds Now{5'000'000'000};
  std::ostringstream Err;
};

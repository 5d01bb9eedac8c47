#pragma once

// A Linux counter device's sysfs files, written the way the kernel shows them (text ending in a
// newline, the device's folder reached through a link in bus/counter/devices), and a Driver
// over them on a clock the test moves by hand.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

  // The device's own folder, as the kernel places it under devices/.
  std::string Device(const std::string& Name = "counter0") const {
    return Dir + "/devices/platform/encoder." + Name + "/" + Name;
  }

  // Adds a device named Name ("counter0") with Counts counts, as interrupt-cnt shows them: its
  // platform device bound to interrupt-cnt, and a count, enable (written 1 here), function and
  // name for each.
  void AddDevice(const std::string& Name = "counter0", int Counts = 1,
                 const std::string& Label = "interrupt-counter") {
    fs::create_directories(Device(Name));
    fs::create_directories(Dir + "/bus/counter/devices");
    fs::create_directories(Dir + "/bus/platform/drivers/interrupt-cnt");
    fs::create_symlink(Device(Name), Dir + "/bus/counter/devices/" + Name);
    fs::create_symlink(Dir + "/bus/platform/drivers/interrupt-cnt",
                       fs::path(Device(Name)).parent_path() / "driver");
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

  // Its platform device goes with it, as when the card is unplugged.
  void RemoveDevice(const std::string& Name = "counter0") {
    fs::remove(Dir + "/bus/counter/devices/" + Name);
    fs::remove_all(fs::path(Device(Name)).parent_path());
  }

  // Rewrites an attribute in place, as the kernel shows a new value through the same file.
  void Attr(const std::string& Name, const std::string& File, const std::string& Value,
            bool Newline = true) const {
    std::ofstream Out(Device(Name) + "/" + File, std::ios::binary | std::ios::trunc);
    Out << Value << (Newline ? "\n" : "");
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

  // The lines of stderr that contain Text.
  int Said(const std::string& Text) const {
    std::istringstream In(Err.str());
    int N = 0;
    for (std::string Line; std::getline(In, Line);)
      N += Line.find(Text) != std::string::npos;
    return N;
  }

  std::map<std::string, std::string> Vars;
  std::chrono::nanoseconds Now{5'000'000'000};
  std::ostringstream Err;
};

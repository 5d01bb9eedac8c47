// Starts libzelkdrv.so's card the way countertest does and prints a few readings of counter 1,
// so that the library can be checked without the program. With --list it lists the Linux
// counter devices present and the card the library would choose.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "cardchoice.h"
#include "sysfscounter.h"
#include "zelkdrv.h"

namespace {

constexpr double Multiplier = 0.071439;
constexpr int Samples = 6;
constexpr auto Interval = std::chrono::milliseconds(250);

const char* Env(const char* Name) {
  return std::getenv(Name);
}

std::string Attribute(const std::string& Path) {
  return zelkdrv::ReadLine(Path).value_or("-");
}

int List() {
  const std::string Root = zelkdrv::SysfsRoot(Env, std::cerr);
  const auto Devices = zelkdrv::CounterDevices(Root);
  std::printf("counter devices in %s/bus/counter/devices: %zu\n", Root.c_str(), Devices.size());
  for (const std::string& Name : Devices) {
    const std::string Folder = Root + "/bus/counter/devices/" + Name;
    std::printf("%s  \"%s\"\n", Name.c_str(), Attribute(Folder + "/name").c_str());
    for (int Count = 0; zelkdrv::ReadLine(Folder + "/count" + std::to_string(Count) + "/count");
         ++Count) {
      const std::string Dir = Folder + "/count" + std::to_string(Count);
      std::printf("  count%d  \"%s\"  count %s  function %s  ceiling %s  enable %s\n", Count,
                  Attribute(Dir + "/name").c_str(), Attribute(Dir + "/count").c_str(),
                  Attribute(Dir + "/function").c_str(), Attribute(Dir + "/ceiling").c_str(),
                  Attribute(Dir + "/enable").c_str());
    }
  }
  const zelkdrv::CardChoice Choice = zelkdrv::ChooseCard(Env, std::cerr);
  switch (Choice.What) {
  case zelkdrv::CardChoice::Kind::Sim:
    std::printf("the card: the simulated card (%s)\n", Choice.Reason.c_str());
    break;
  case zelkdrv::CardChoice::Kind::Device:
    std::printf("the card: %s at %s (%s)\n", Choice.Name.c_str(), Choice.Folder.c_str(),
                Choice.Reason.c_str());
    break;
  case zelkdrv::CardChoice::Kind::None:
    std::printf("the card: none: %s\n", Choice.Reason.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
    return List();
  if (argc != 1) {
    std::fputs("usage: zelkdrv-selfcheck [--list]\n", stderr);
    return 2;
  }
  CreateDriver(0);
  if (IsCardOK() == 0) {
    std::fputs("IO-card not loaded!\n", stderr);
    return 1;
  }
  SetCounterMultiplier(1, Multiplier);
  SetCntSpeedMultiplier(1, Multiplier);
  SetCounterMultiplier(2, 0.0001);
  EnableCounter(1, -1);
  EnableCounter(2, -1);
  SetCounter(2, 0.0);
  SetCounter(1, 0.0);

  std::printf("counter 1, multiplier %g\n", Multiplier);
  for (int I = 1; I <= Samples; ++I) {
    std::this_thread::sleep_for(Interval);
    const int32_t Raw = ReadCounterPhysValue(1);
    std::printf("reading %12.4f   speed %10.4f/s   raw 0x%08" PRIX32 " (%" PRId32 ")\n",
                ReadCounter(1), ReadCntSpeed(1), static_cast<uint32_t>(Raw), Raw);
  }
  return 0;
}

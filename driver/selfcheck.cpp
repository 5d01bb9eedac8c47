// Starts libzelkdrv.so's card the way countertest does and prints a few readings of counter 1,
// so that the library can be checked without the program. With --list it lists every count of
// the Linux counter devices present, with the name that chooses it, and the card the library
// would choose.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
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
  return zelkdrv::ReadLine(zelkdrv::SystemFiles(), Path).value_or("-");
}

bool IsFolder(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool SameFolder(const std::string& A, const std::string& B) {
  struct stat Sa, Sb;
  return ::stat(A.c_str(), &Sa) == 0 && ::stat(B.c_str(), &Sb) == 0 && Sa.st_dev == Sb.st_dev &&
         Sa.st_ino == Sb.st_ino;
}

// Every count of every device, with the name that makes it counter 1, and the card the library
// would choose.
int List() {
  zelkdrv::Messages Say(std::cerr, [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  });
  const std::string Root = zelkdrv::SysfsRoot(Env, Say);
  const zelkdrv::CardChoice Choice = zelkdrv::ChooseCard(Env, Say);
  const auto Devices = zelkdrv::CounterDevices(Root);
  std::printf("counter devices in %s/bus/counter/devices: %zu\n", Root.c_str(), Devices.size());
  for (const std::string& Name : Devices) {
    const std::string Folder = Root + "/bus/counter/devices/" + Name;
    const zelkdrv::Parent P = zelkdrv::ParentOf(zelkdrv::SystemFiles(), Folder);
    std::printf("%s  \"%s\"  driver %s\n", Name.c_str(), Attribute(Folder + "/name").c_str(),
                P.Driver.empty() ? "-" : P.Driver.c_str());
    // The width set for the card chosen is that card's alone.
    const bool Chosen =
        Choice.What == zelkdrv::CardChoice::Kind::Device && SameFolder(Folder, Choice.Folder);
    for (unsigned Count = 0; IsFolder(Folder + "/count" + std::to_string(Count)); ++Count) {
      const std::string Dir = Folder + "/count" + std::to_string(Count);
      const zelkdrv::CountWidth W = zelkdrv::WidthOf(
          zelkdrv::SystemFiles(), Dir, Count, P, Chosen ? Choice.Counts : zelkdrv::CountChoice{});
      std::printf("  count%u  \"%s\"  count %s  function %s  %s  enable %s  use %s:count%u\n",
                  Count, Attribute(Dir + "/name").c_str(), Attribute(Dir + "/count").c_str(),
                  Attribute(Dir + "/function").c_str(), W.Shown.c_str(),
                  Attribute(Dir + "/enable").c_str(), Name.c_str(), Count);
    }
  }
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

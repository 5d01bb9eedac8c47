// The card library as the program calls it, through libzelkdrv.so's exports, on a Linux counter
// device written as the kernel shows it; and the simulated card's driver for comparison.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "driver.h"
#include "zelkio.h"

namespace {

namespace fs = std::filesystem;

// counter0 with one count, in a temporary tree that ZELKDRV_SYSFS_ROOT points the library at.
struct DeviceTree {
  std::string Root;
  DeviceTree() {
    // mkdtemp replaces the trailing XXXXXX in place through Template's buffer and returns null on
    // failure, so Template holds the folder's name only when it succeeded.
    std::string Template = (fs::temp_directory_path() / "bench-card-XXXXXX").string();
    Root = ::mkdtemp(Template.data()) ? Template : "";
    const std::string Device = Root + "/devices/platform/encoder/counter0";
    fs::create_directories(Device + "/count0");
    fs::create_directories(Root + "/bus/counter/devices");
    // The library reaches counter0 through this link in bus/counter/devices, as the kernel lays
    // the device out; the count files themselves sit under the link's target.
    fs::create_symlink(Device, Root + "/bus/counter/devices/counter0");
    std::ofstream(Device + "/name") << "intel-qep\n";
    std::ofstream(Device + "/count0/count") << "123456\n";
    std::ofstream(Device + "/count0/ceiling") << "4294967295\n";
    std::ofstream(Device + "/count0/enable") << "1\n";
    ::setenv("ZELKDRV_SYSFS_ROOT", Root.c_str(), 1);
    ::setenv("ZELKDRV_DEVICE", "counter0", 1);
  }
  // remove_all with an error_code does not throw, so a tree that is already gone cannot end the
  // run at exit.
  ~DeviceTree() {
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
  }
};

bool StartDevice(benchmark::State& State) {
  // Tree is declared before Started, so its constructor has set ZELKDRV_SYSFS_ROOT and
  // ZELKDRV_DEVICE before the lambda loads the library and creates the driver.
  static DeviceTree Tree;
  // The lambda runs once per process: every device benchmark shares this one driver, and a failed
  // start makes each of them skip.
  static const bool Started = [] {
    if (!LoadDriverLibrary(SIM_LIBRARY).empty())
      return false;
    CreateDriver(0);
    // Both multipliers get the same factor, so the reading and the speed of counter 1 are scaled
    // alike.
    SetCounterMultiplier(1, 0.071439);
    SetCntSpeedMultiplier(1, 0.071439);
    EnableCounter(1, DrvTrue);
    // Starts counter 1's reading from zero; the reading is counted from the last SetCounter.
    SetCounter(1, 0.0);
    return IsCardOK() != 0;
  }();
  if (!Started)
    State.SkipWithError("IO-card not loaded!");
  return Started;
}

void BM_DeviceReadCounter(benchmark::State& State) {
  if (!StartDevice(State))
    return;
  for (auto _ : State)
    benchmark::DoNotOptimize(ReadCounter(1));
}
BENCHMARK(BM_DeviceReadCounter);

void BM_DeviceReadCntSpeed(benchmark::State& State) {
  if (!StartDevice(State))
    return;
  for (auto _ : State)
    benchmark::DoNotOptimize(ReadCntSpeed(1));
}
BENCHMARK(BM_DeviceReadCntSpeed);

void BM_DeviceReadCounterPhysValue(benchmark::State& State) {
  if (!StartDevice(State))
    return;
  for (auto _ : State)
    benchmark::DoNotOptimize(ReadCounterPhysValue(1));
}
BENCHMARK(BM_DeviceReadCounterPhysValue);

// What the Swap command costs: 21 reads to save the slots and 21 to restore them.
void BM_DeviceSwapBracket(benchmark::State& State) {
  if (!StartDevice(State))
    return;
  for (auto _ : State) {
    SaveRelCounters();
    SetCounterDirectionInverse(1, DrvFalse);
    RestoreRelCounters();
  }
}
BENCHMARK(BM_DeviceSwapBracket);

void BM_SimReadCounter(benchmark::State& State) {
  // This lookup answers only ZELKDRV_DEVICE, with "sim", and treats every other variable as unset.
  // The Driver therefore chooses the simulated card whatever DeviceTree has put in the process
  // environment.
  const auto Env = [](const char* Name) -> const char* {
    return std::string(Name) == "ZELKDRV_DEVICE" ? "sim" : nullptr;
  };
  const auto Now = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
  // An ostream with a null buffer discards the driver's messages.
  std::ostream Quiet(nullptr);
  zelkdrv::Driver Card({Env, Now, Quiet});
  Card.CreateDriver(0);
  Card.EnableCounter(1, DrvTrue);
  for (auto _ : State)
    benchmark::DoNotOptimize(Card.ReadCounter(1));
}
BENCHMARK(BM_SimReadCounter);

} // namespace

BENCHMARK_MAIN();

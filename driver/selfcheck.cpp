// Starts the simulated card (or whatever libzelkdrv.so is found) the way countertest does and
// prints a few readings of counter 1, so that the library can be checked without the program.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "zelkdrv.h"

namespace {

constexpr double Multiplier = 0.071439;
constexpr int Samples = 6;
constexpr auto Interval = std::chrono::milliseconds(250);

} // namespace

int main() {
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

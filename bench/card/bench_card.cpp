// The simulated card as the program calls it: through libzelkdrv.so's exports.

#include <benchmark/benchmark.h>

#include "zelkio.h"

namespace {

bool StartCard(benchmark::State& State) {
  static const bool Started = [] {
    if (!LoadDriverLibrary(SIM_LIBRARY).empty())
      return false;
    CreateDriver(0);
    SetCounterMultiplier(1, 0.071439);
    SetCntSpeedMultiplier(1, 0.071439);
    EnableCounter(1, DrvTrue);
    SetCounter(1, 0.0);
    return IsCardOK() != 0;
  }();
  if (!Started)
    State.SkipWithError("IO-card not loaded!");
  return Started;
}

void BM_ReadCounter(benchmark::State& State) {
  if (!StartCard(State))
    return;
  for (auto _ : State)
    benchmark::DoNotOptimize(ReadCounter(1));
}
BENCHMARK(BM_ReadCounter);

void BM_ReadCounterPhysValue(benchmark::State& State) {
  if (!StartCard(State))
    return;
  for (auto _ : State)
    benchmark::DoNotOptimize(ReadCounterPhysValue(1));
}
BENCHMARK(BM_ReadCounterPhysValue);

// What the Swap command costs: 21 reads to save the slots and 21 to restore them.
void BM_SwapBracket(benchmark::State& State) {
  if (!StartCard(State))
    return;
  for (auto _ : State) {
    SaveRelCounters();
    SetCounterDirectionInverse(1, DrvFalse);
    RestoreRelCounters();
  }
}
BENCHMARK(BM_SwapBracket);

} // namespace

BENCHMARK_MAIN();

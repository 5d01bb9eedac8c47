// The main window's timer handlers on the simulated card, on Qt's offscreen platform unless
// another is chosen: each handler alone, and with the panels it changed repainted at once, as
// the event loop does right after it. Like the program, it keeps the window's settings in an INI
// file beside itself (bench_timers.ini).

#include "application.h"
#include "countert.h"
#include "zelkio.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

void Repaint(std::initializer_list<TControl*> Controls) {
  for (TControl* C : Controls)
    C->Widget()->repaint();
}

// The 500 ms update with Update checked: the reading and the speed read and shown.
void DisplayUpdateTick(benchmark::State& State, bool Painted) {
  TFormCounterTest* F = FormCounterTest;
  F->CBUpdate->SetChecked(true);
  if (!F->DriverCreated())
    State.SkipWithError("the simulated card did not start");
  for (auto _ : State) {
    F->Timer1Timer(F->Timer1);
    if (Painted)
      Repaint({F->Counter1->ValuePanel(), F->Counter1Speed->ValuePanel()});
  }
}

// The 300 ms update: the raw count read, shown in hexadecimal and as a number, jumps marked.
void RawCountTick(benchmark::State& State, bool Painted) {
  TFormCounterTest* F = FormCounterTest;
  for (auto _ : State) {
    F->Timer2Timer(F->Timer2);
    if (Painted)
      Repaint({F->CountPhys, F->CounterPhys->ValuePanel()});
  }
}

} // namespace

BENCHMARK_CAPTURE(DisplayUpdateTick, Handler, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DisplayUpdateTick, Painted, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawCountTick, Handler, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawCountTick, Painted, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZELKDRV_DEVICE", "sim", 1);
  if (const std::string Problem = LoadDriverLibrary(SIM_LIBRARY); !Problem.empty()) {
    std::fprintf(stderr, "%s\n", Problem.c_str());
    return 1;
  }
  QApplication Qt(argc, argv);
  TApplication App;
  App.Initialize();
  App.CreateForm(FormCounterTest);
  FormCounterTest->Show();
  if (!QTest::qWaitForWindowExposed(FormCounterTest->Widget()))
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

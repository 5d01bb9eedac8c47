// One sample of the trend window once its span is full: the sampler's tick (the driver read and
// the sample appended), and at the redraw timer's rate the redraw, with the events that follow
// it handled (the plot drawn, the window painted), as the event loop does. The clock is the
// trend's own, moved 50 ms a sample, so that a run covers the same seconds of the axis however
// fast it goes; the driver is the recording fake, moved as the simulated card's axis moves: a
// stroke of 3 s and a rest of 1 s each way, at 250 counts a second (the simulated card's
// default) or at 20000 (a fast axis: a jump of the raw count at nearly every sample).
// Qt's offscreen platform unless another is chosen (QT_QPA_PLATFORM=xcb under Xvfb draws as the
// program does). A second of the trend costs 20 samples: 500 µs a sample is 1 % of a core.

#include "application.h"
#include "fakedrv.h"
#include "trendform.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

struct THost : TTrendHost {
  bool CardRunning() override { return true; }
  void TrendClosed() override {}
};

// The axis at Seconds, moving at Rate counts a second at the middle of each stroke.
void MoveAxis(double Seconds, double Rate) {
  constexpr double Stroke = 3, Rest = 1, Cycle = 2 * (Stroke + Rest);
  const double A = Rate * Stroke / std::numbers::pi, W = std::numbers::pi / Stroke;
  const double U = std::fmod(Seconds, Cycle);
  double Position = 0, Speed = 0;
  if (U < Stroke) {
    Position = -A * std::cos(W * U);
    Speed = A * W * std::sin(W * U);
  } else if (U < Stroke + Rest) {
    Position = A;
  } else if (U < 2 * Stroke + Rest) {
    Position = A * std::cos(W * (U - Stroke - Rest));
    Speed = -A * W * std::sin(W * (U - Stroke - Rest));
  } else {
    Position = -A;
  }
  fakedrv::SetReading(1, Position / 1000);
  fakedrv::SetSpeed(1, Speed / 1000);
  fakedrv::SetPhysValue(1, static_cast<int32_t>(std::floor(Position)));
}

// The trend window open at a span, and the time its timers have run to.
class TTrend {
public:
  TTrend(int Span, double Rate)
      : FRate(Rate), FForm(new TFormTrend(
                         nullptr, &FHost, [this] { return FNow; }, [this] { return FWallMs; })) {
    FForm->AfterConstruction();
    FForm->TimerSample->SetEnabled(false);
    FForm->TimerRedraw->SetEnabled(false);
    FForm->SetSpan(Span);
    // Its first size, whatever an earlier run kept.
    FForm->SetBounds(240, 180, 720, 420);
    FForm->Show();
    if (!QTest::qWaitForWindowExposed(FForm->Widget()))
      std::fprintf(stderr, "the trend window was not shown\n");
    // The span full, and a second more.
    for (int I = 0; I < (Span + 1) * 1000 / TFormTrend::SampleInterval; ++I)
      Tick();
  }
  ~TTrend() { TComponent::Free(FForm); }
  TTrend(const TTrend&) = delete;
  TTrend& operator=(const TTrend&) = delete;

  // 50 ms of the trend: a sample, a redraw where its timer would fire, and the events then due.
  void Tick() {
    FNow += TFormTrend::SampleInterval / 1000.0;
    FWallMs += TFormTrend::SampleInterval;
    MoveAxis(FNow, FRate);
    fakedrv::ClearCalls();
    FForm->TimerSample->OnTimer(FForm->TimerSample);
    FSinceRedraw += TFormTrend::SampleInterval;
    if (FSinceRedraw >= FForm->TimerRedraw->Interval()) {
      FSinceRedraw = 0;
      FForm->TimerRedraw->OnTimer(FForm->TimerRedraw);
    }
    // A queued replot, then the paint it asks for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

private:
  THost FHost;
  double FRate;
  double FNow = 1000;
  int64_t FWallMs = 1780311787250;
  int FSinceRedraw = 0;
  TFormTrend* FForm;
};

// Kept out of line, so that callgrind can count one sample alone (--toggle-collect=*OneSample*).
[[gnu::noinline]] void OneSample(TTrend& T) {
  T.Tick();
}

void TrendSample(benchmark::State& State) {
  TTrend T(static_cast<int>(State.range(0)), static_cast<double>(State.range(1)));
  for (auto _ : State)
    OneSample(T);
}

} // namespace

// Span in seconds, the axis's speed in counts a second.
BENCHMARK(TrendSample)
    ->ArgNames({"span", "rate"})
    ->ArgsProduct({{10, 60, 300}, {250, 20000}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication Qt(argc, argv);
  TApplication App;
  fakedrv::Reset();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

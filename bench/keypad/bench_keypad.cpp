// Runs on Qt's offscreen platform unless another is chosen. The key benchmark runs inside the
// keypad's own modal loop, as a user's key does.

#include "application.h"
#include "numerot.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// From the key press reaching the keypad's window to the display line repainted. Digits and
// backspaces alternate, so the entry keeps its length.
void KeypadKey(benchmark::State& State) {
  QWindow* W = FormNumerot->Widget()->windowHandle();
  QWidget* Display = FormNumerot->EditLuku->Widget();
  bool Digit = true;
  for (auto _ : State) {
    QTest::sendKeyEvent(QTest::Press, W, Digit ? Qt::Key_7 : Qt::Key_Backspace,
                        Digit ? QStringLiteral("7") : QStringLiteral("\b"), Qt::NoModifier);
    Display->repaint();
    Digit = !Digit;
  }
  if (FormNumerot->EditLuku->Text().size() > 2)
    State.SkipWithError("the keys did not reach the keypad");
}

// One write of Value on a shown panel, through to the panel repainted.
void CounterValueWrite(benchmark::State& State) {
  TOwnedPtr<TForm> Form(new TForm(nullptr));
  Form->SetBounds(0, 0, 300, 60);
  auto* Counter = new TCounter(Form.get());
  Counter->SetParent(Form.get());
  Counter->SetBounds(73, 2, 112, 20);
  Counter->SetDesim(2);
  Counter->Ini()->SetIniSection("-"); // nothing to keep
  Form->Show();
  if (!QTest::qWaitForWindowExposed(Form->Widget()))
    State.SkipWithError("the panel's window never showed");
  double V = 0;
  for (auto _ : State) {
    V += 0.37;
    Counter->SetValue(V);
    Counter->ValuePanel()->Widget()->repaint();
  }
}

} // namespace

BENCHMARK(KeypadKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(CounterValueWrite)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication Qt(argc, argv);
  TApplication App;
  benchmark::Initialize(&argc, argv);
  QTimer::singleShot(0, [] {
    benchmark::RunSpecifiedBenchmarks();
    FormNumerot->SetModalResult(mrCancel);
  });
  double Value = 12;
  InputNumber("Benchmark", Value, 6, -100000, 100000);
  benchmark::Shutdown();
  return 0;
}

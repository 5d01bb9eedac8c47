// The yardstick for the program's start-up time, memory and idle CPU: a bare Qt Widgets window of
// the main window's size with two timers of the main window's intervals, built the same way.
// With --text it shows one line of text too, which loads the font machinery the bare window
// never needs.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QWidget Window;
  Window.setWindowTitle(QStringLiteral("Bare window"));
  Window.resize(621, 207);
  if (App.arguments().contains(QStringLiteral("--text")))
    (new QLabel(QStringLiteral("Input/Output 0.071439"), &Window))->move(10, 10);
  int Ticks = 0;
  QTimer Display, Raw;
  QObject::connect(&Display, &QTimer::timeout, [&Ticks] { ++Ticks; });
  QObject::connect(&Raw, &QTimer::timeout, [&Ticks] { ++Ticks; });
  Display.start(500);
  Raw.start(300);
  Window.show();
  return App.exec();
}

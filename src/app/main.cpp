// countertest: tests and calibrates the encoder counter of a Zelk I/O card.

#include "application.h"
#include "countert.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool Starting = true;
QtMessageHandler DefaultHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> PlatformMessages;

// Without a display Qt gives up with a page of advice; the technician gets one clear line.
// The platform's own messages are held back until it is known whether they matter.
void StartupMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Starting && Type == QtFatalMsg) {
    const char* Display = std::getenv("DISPLAY");
    if (Display && *Display)
      std::fprintf(stderr, "countertest: no display available: cannot open DISPLAY %s\n", Display);
    else
      std::fprintf(stderr, "countertest: no display available: DISPLAY is not set\n");
    _exit(1);
  }
  if (Starting && Context.category && std::strncmp(Context.category, "qt.qpa.", 7) == 0) {
    PlatformMessages.emplace_back(Type, Message);
    return;
  }
  DefaultHandler(Type, Context, Message);
}

} // namespace

int main(int argc, char** argv) {
  DefaultHandler = qInstallMessageHandler(StartupMessage);
  QApplication Qt(argc, argv);
  Starting = false;
  for (const auto& [Type, Message] : PlatformMessages)
    DefaultHandler(Type, QMessageLogContext(), Message);
  PlatformMessages.clear();

  TApplication App;
  Application->Initialize();
  Application->CreateForm(FormCounterTest);
  Application->Run();
  return 0;
}

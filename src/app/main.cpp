// countertest: tests and calibrates the encoder counter of a Zelk I/O card.

#include "application.h"
#include "countert.h"
#include "watch.h"
#include "zelkio.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool Starting = true;
// What keeps the card library from serving, already told on stderr.
std::string LibraryProblem;
QtMessageHandler DefaultHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> PlatformMessages;

// Without a display Qt gives up with a page of advice; the technician gets one clear line.
// The platform's own messages are held back until it is known whether they matter.
void StartupMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Starting && Type == QtFatalMsg) {
    // Without a display, the library's line (if any) is the one line the technician gets.
    if (!LibraryProblem.empty())
      _exit(1);
    const char* Display = std::getenv("DISPLAY");
    const char* Watch = "; countertest --watch shows the counter in this terminal";
    if (Display && *Display)
      std::fprintf(stderr, "countertest: no display available: cannot open DISPLAY %s%s\n", Display,
                   Watch);
    else
      std::fprintf(stderr, "countertest: no display available: DISPLAY is not set%s\n", Watch);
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
  const TCommandLine Command = ParseCommandLine(argc, argv);
  if (Command.Help) {
    std::fputs(WatchUsage, stdout);
    return 0;
  }
  if (!Command.Error.empty()) {
    std::fprintf(stderr, "countertest: %s\n%s", Command.Error.c_str(), WatchUsage);
    return 2;
  }

  // The card library is loaded from the program's own folder or its installed library folder,
  // never through a search path or from the current folder. Its problem goes to stderr at once,
  // for a program started from a terminal, then into a box before any window.
  LibraryProblem = LoadDriverLibrary(DriverLibraryPath(ProgramFile()));
  if (!LibraryProblem.empty())
    std::fprintf(stderr, "countertest: %s\n", LibraryProblem.c_str());
  if (Command.Watch)
    return LibraryProblem.empty() ? RunWatch(Command.JumpsOnly) : 1;

  DefaultHandler = qInstallMessageHandler(StartupMessage);
  TQtApplication Qt(argc, argv);
  Starting = false;
  for (const auto& [Type, Message] : PlatformMessages)
    DefaultHandler(Type, QMessageLogContext(), Message);
  PlatformMessages.clear();

  TApplication App;
  Application->Initialize();
  // A signal or the end of the desktop session closes the window as Close does, with its saves.
  Application->CloseOnTerminationRequests();
  if (!LibraryProblem.empty()) {
    Application->ShowException(LibraryProblem);
    return 1;
  }
  Application->CreateForm(FormCounterTest);
  Application->Run();
  return 0;
}

#include "application.h"

#include "accessible.h"
#include "atspievents.h"
#include "atspiguard.h"
#include "keyoffer.h"
#include "qtstr.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe through which a signal handler tells the event loop.
int SignalWrite = -1;
// Which of them the handler has: those the program was not started to ignore.
bool Caught[std::size(TerminationSignals)] = {};

extern "C" void OnTerminationSignal(int Signal) {
  const int Saved = errno;
  // The next one, whichever it is, finds the default and ends a program that does not close.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  for (size_t I = 0; I < std::size(TerminationSignals); ++I)
    if (Caught[I])
      ::sigaction(TerminationSignals[I], &Default, nullptr);
  const char Byte = static_cast<char>(Signal);
  if (::write(SignalWrite, &Byte, 1) < 0) {
    // The pipe is full: a close is already on its way.
  }
  errno = Saved;
}

// A box of the framework's: its text is shown as it is, never read as markup, and Ctrl+C copies
// its caption and text, as on the framework's own system, for a technician's report. It belongs
// to the window that asked for it (Owner), which the desktop keeps it above and centres it on.
class TMessageBox : public QMessageBox {
public:
  TMessageBox(Icon AIcon, const QString& Title, const QString& Text, QWidget* Owner)
      : QMessageBox(AIcon, Title, Text, NoButton, Owner) {
    setTextFormat(Qt::PlainText);
  }

  // Runs the box, made with new, and frees it; the button that closed it, none when its window
  // took it along meanwhile.
  static QAbstractButton* Run(TMessageBox* Box) {
    QPointer<TMessageBox> Alive(Box);
    Box->exec();
    QAbstractButton* Clicked = Alive ? Alive->clickedButton() : nullptr;
    delete Alive.data();
    return Clicked;
  }

protected:
  void keyPressEvent(QKeyEvent* E) override {
    if (E->matches(QKeySequence::Copy)) {
      QGuiApplication::clipboard()->setText(windowTitle() + QLatin1Char('\n') + text() +
                                            QLatin1Char('\n'));
      return;
    }
    QMessageBox::keyPressEvent(E);
  }
};

} // namespace

// The signals reach the event loop through a pipe, the one thing a handler may safely touch; the
// close itself then runs where every other event of the program runs.
class TApplication::TSignalWatch {
public:
  explicit TSignalWatch(TApplication* App) {
    if (::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    SignalWrite = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this, App] {
      char Buffer[16];
      while (::read(FPipe[0], Buffer, sizeof Buffer) > 0) {
      }
      SafeDispatch([App] { App->RequestClose(); });
    });
    struct sigaction Action {};
    Action.sa_handler = OnTerminationSignal;
    // The handler's own resets are not interrupted by another of them.
    sigemptyset(&Action.sa_mask);
    for (int Signal : TerminationSignals)
      sigaddset(&Action.sa_mask, Signal);
    Action.sa_flags = SA_RESTART;
    // One the program was started to ignore (nohup) stays ignored.
    for (size_t I = 0; I < std::size(TerminationSignals); ++I) {
      ::sigaction(TerminationSignals[I], nullptr, &FPrevious[I]);
      Caught[I] = FPrevious[I].sa_handler != SIG_IGN;
    }
    for (size_t I = 0; I < std::size(TerminationSignals); ++I)
      if (Caught[I])
        ::sigaction(TerminationSignals[I], &Action, nullptr);
  }
  ~TSignalWatch() {
    if (!FNotifier)
      return;
    for (size_t I = 0; I < std::size(TerminationSignals); ++I)
      if (Caught[I])
        ::sigaction(TerminationSignals[I], &FPrevious[I], nullptr);
    SignalWrite = -1;
    FNotifier.reset();
    ::close(FPipe[0]);
    ::close(FPipe[1]);
  }
  TSignalWatch(const TSignalWatch&) = delete;
  TSignalWatch& operator=(const TSignalWatch&) = delete;
  // What the watch's connections live as long as.
  QObject* Context() { return &FContext; }

private:
  int FPipe[2] = {-1, -1};
  QObject FContext;
  std::unique_ptr<QSocketNotifier> FNotifier;
  struct sigaction FPrevious[std::size(TerminationSignals)]{};
};

bool TQtApplication::notify(QObject* Receiver, QEvent* E) {
  return KeyOffer::Take(Receiver, E) || QApplication::notify(Receiver, E);
}

TApplication::TApplication() : TComponent(nullptr) {
  // Assistive technology learns of the framework's controls from the application, which knows
  // them all; the controls themselves know nothing of it.
  static const bool AccessibleFactory = (QAccessible::installFactory(ControlAccessible), true);
  (void)AccessibleFactory;
  Application = this;
  SetErrorSink(this);
  SetFormHost(this);
  if (qApp)
    Title = FromQString(QCoreApplication::applicationName());
}

TApplication::~TApplication() {
  DestroyComponents();
  FSignals.reset();
  ShowPendingErrors();
  SetFormHost(nullptr);
  SetErrorSink(nullptr);
  Application = nullptr;
}

void TApplication::Initialize() {
  QApplication::setQuitOnLastWindowClosed(false);
  GuardAccessibilityBus();
  TellPropertyChanges();
  LoadRegionalSettings();
}

void TApplication::Run() {
  if (FTerminated)
    return;
  if (FMainForm)
    FMainForm->Show();
  if (FTerminated)
    return;
  QEventLoop Loop;
  FRunLoop = &Loop;
  Loop.exec();
  FRunLoop = nullptr;
}

void TApplication::CloseOnTerminationRequests() {
  if (FSignals)
    return;
  FSignals = std::make_unique<TSignalWatch>(this);
  if (qApp)
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, FSignals->Context(),
                     [this](QSessionManager&) { SafeDispatch([this] { RequestClose(); }); });
}

void TApplication::RequestClose() {
  FCloseRequested = true;
  for (QWidget* W : QApplication::topLevelWidgets()) {
    if (!W->isVisible() || !W->isModal())
      continue;
    if (auto* F = dynamic_cast<TForm*>(TControl::OfWidget(W)))
      F->Close();
    else if (auto* D = qobject_cast<QDialog*>(W))
      D->reject();
  }
  if (FMainForm)
    FMainForm->Close();
  else
    Terminate();
}

void TApplication::Terminate() {
  FTerminated = true;
  if (FRunLoop)
    FRunLoop->exit();
}

void TApplication::ForgetForm(TForm* Form) {
  if (FMainForm == Form)
    FMainForm = nullptr;
}

void TApplication::ShowException(const std::string& Message, TComponent* Source) {
  // A box would hold up the end of a session that asked the program to close.
  if (FCloseRequested) {
    std::fprintf(stderr, "%s\n", Message.c_str());
    return;
  }
  if (ErrorBoxHook) {
    ErrorBoxHook(Message);
    return;
  }
  auto* Box = new TMessageBox(QMessageBox::Critical, ToQString(Title), ToQString(Message),
                              DialogParentOf(Source));
  Box->setStandardButtons(QMessageBox::Ok);
  TMessageBox::Run(Box);
}

void TApplication::ShowExceptionLater(const std::string& Message) {
  FPendingErrors.push_back(Message);
  if (qApp)
    QMetaObject::invokeMethod(
        qApp,
        [] {
          if (Application)
            Application->ShowPendingErrors();
        },
        Qt::QueuedConnection);
}

// What went wrong together (the saves of one shut-down fail alike) is told in one box, each
// message once.
void TApplication::ShowPendingErrors() {
  std::vector<std::string> Pending;
  Pending.swap(FPendingErrors);
  std::vector<std::string> Distinct;
  for (const std::string& M : Pending)
    if (std::find(Distinct.begin(), Distinct.end(), M) == Distinct.end())
      Distinct.push_back(M);
  std::string Text;
  for (const std::string& M : Distinct)
    Text += (Text.empty() ? "" : "\n") + M;
  if (!Text.empty())
    ShowError(Text);
}

int TApplication::MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons,
                             const TForm* Owner) {
  if (FCloseRequested)
    return mrCancel;
  if (MessageDlgHook)
    return MessageDlgHook(Msg, Type, Buttons);
  static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm"};
  static const QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question};
  auto* Box = new TMessageBox(Icons[Type], QString::fromLatin1(Captions[Type]), ToQString(Msg),
                              Owner ? Owner->DialogParent() : nullptr);
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
  if (Buttons & mbOK)
    Ok = Box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  if (Buttons & mbCancel)
    Cancel = Box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  if (Ok)
    Box->setDefaultButton(Ok);
  if (Cancel)
    Box->setEscapeButton(Cancel);
  // Compared only: the button went with the box.
  const QAbstractButton* Clicked = TMessageBox::Run(Box);
  return Ok && Clicked == Ok ? mrOk : mrCancel;
}

int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int,
               const TForm* Owner) {
  if (!Application)
    throw Exception("No application object");
  return Application->MessageDlg(Msg, Type, Buttons, Owner);
}

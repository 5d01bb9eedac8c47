#include "application.h"

#include "accessible.h"
#include "qtstr.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

TApplication* Application = nullptr;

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
  ShowPendingErrors();
  SetFormHost(nullptr);
  SetErrorSink(nullptr);
  Application = nullptr;
}

void TApplication::Initialize() {
  QApplication::setQuitOnLastWindowClosed(false);
  LoadRegionalSettings();
}

void TApplication::Run() {
  if (FMainForm)
    FMainForm->Show();
  if (FTerminated)
    return;
  QEventLoop Loop;
  FRunLoop = &Loop;
  Loop.exec();
  FRunLoop = nullptr;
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

void TApplication::ShowException(const std::string& Message) {
  if (ErrorBoxHook) {
    ErrorBoxHook(Message);
    return;
  }
  QMessageBox Box(QMessageBox::Critical, ToQString(Title), ToQString(Message), QMessageBox::Ok);
  Box.exec();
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

int TApplication::MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  if (MessageDlgHook)
    return MessageDlgHook(Msg, Type, Buttons);
  static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm"};
  static const QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question};
  QMessageBox Box(Icons[Type], QString::fromLatin1(Captions[Type]), ToQString(Msg));
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
  if (Buttons & mbOK)
    Ok = Box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  if (Buttons & mbCancel)
    Cancel = Box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  if (Ok)
    Box.setDefaultButton(Ok);
  if (Cancel)
    Box.setEscapeButton(Cancel);
  Box.exec();
  return Box.clickedButton() == Ok && Ok ? mrOk : mrCancel;
}

int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int) {
  if (!Application)
    throw Exception("No application object");
  return Application->MessageDlg(Msg, Type, Buttons);
}

#pragma once

#include "forms.h"
#include "screen.h"

#include <QApplication>
#include <QEventLoop>
#include <memory>

// Qt's application object as the framework runs it: every key goes to a screen reader first
// (KeyOffer), before any shortcut, filter or widget of the program sees it.
class TQtApplication : public QApplication {
public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* E) override;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn : unsigned { mbOK = 1, mbCancel = 2 };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The program's one application object: it owns the forms made with CreateForm, runs the event
// loop and shows the errors that program code raises.
class TApplication : public TComponent, private TErrorSink, private TFormHost {
public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T> void CreateForm(T*& Reference) {
    T* F = CreateFormObject<T>(this);
    Reference = F;
    if (!FMainForm)
      FMainForm = F;
  }
  // Shows the main form and handles events until the main form closes.
  void Run();
  // From now on SIGTERM, SIGINT and SIGHUP, and a desktop session that ends through the session
  // manager, close the program as Close does (RequestClose). A second signal ends it at once.
  void CloseOnTerminationRequests();
  // Answers every open modal window as Cancel would, then closes the main form. Afterwards no
  // new box opens: errors go to stderr and a warning dialog answers Cancel at once.
  void RequestClose();
  bool CloseRequested() const { return FCloseRequested; }
  void Terminate() override;
  bool Terminated() const { return FTerminated; }
  TForm* MainForm() const override { return FMainForm; }
  bool IsMainForm(const TForm* Form) const override { return Form && Form == FMainForm; }
  void ForgetForm(TForm* Form) override;

  std::string Title;

  // The standard error box: the message, an OK button, the error icon, Title as caption; it
  // belongs to the window of Source (DialogParentOf), none without one.
  void ShowException(const std::string& Message, TComponent* Source = nullptr) override;
  // For destructors: the box comes after the fact, once the event loop or the shut-down
  // gets to it.
  void ShowExceptionLater(const std::string& Message) override;
  int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons,
                 const TForm* Owner);

  // Tests replace the boxes with recorders.
  std::function<void(const std::string& Message)> ErrorBoxHook;
  std::function<int(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons)>
      MessageDlgHook;

  void ShowPendingErrors();

private:
  TForm* FMainForm = nullptr;
  QEventLoop* FRunLoop = nullptr;
  bool FTerminated = false;
  std::vector<std::string> FPendingErrors;
  bool FCloseRequested = false;
  class TSignalWatch;
  std::unique_ptr<TSignalWatch> FSignals;
};

extern TApplication* Application;

// The warning dialog: caption "Warning", the warning icon, OK and Cancel. Returns mrOk or
// mrCancel. It belongs to Owner's window, which asks (none: a box of its own).
int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int HelpCtx,
               const TForm* Owner = nullptr);

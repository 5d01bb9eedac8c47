#include "forms.h"

#include "controlwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

TApplication* Application = nullptr;

namespace {

TScreen TheScreen;

void HandleError(const std::string& Message) noexcept {
  try {
    if (Application) {
      Application->ShowException(Message);
      return;
    }
  } catch (...) {
  }
  std::fprintf(stderr, "%s\n", Message.c_str());
}

QString Latin1(const std::string& S) {
  return QString::fromLatin1(S.data(), qsizetype(S.size()));
}

// The character a key press types, as the framework passes it to OnKeyPress; 0 for none.
char CharOf(const QKeyEvent& K) {
  switch (K.key()) {
  case Qt::Key_Backspace:
    return 8;
  case Qt::Key_Delete:
    return 127;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 13;
  case Qt::Key_Escape:
    return 27;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return 0;
  default:
    break;
  }
  const QString T = K.text();
  if (T.size() != 1)
    return 0;
  const char16_t U = T.at(0).unicode();
  return U >= 32 && U <= 0xFF && U != 127 ? static_cast<char>(U) : 0;
}

// The form's window. It sees every key press meant for one of its widgets before the widget
// does (the form's key preview and its dialog keys), and turns the close box into Close().
class TFormWidget : public TControlWidget<QWidget> {
public:
  TFormWidget() {
    if (qApp)
      qApp->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Receiver, QEvent* E) override {
    // A key press has travelled as far as it goes once its release comes.
    if (E->type() == QEvent::KeyRelease)
      FLastEvent = nullptr;
    const bool Key = E->type() == QEvent::KeyPress;
    if ((!Key && E->type() != QEvent::ToolTip) || !Control)
      return false;
    auto* W = qobject_cast<QWidget*>(Receiver);
    if (!W || W->window() != this)
      return false;
    if (!Key) // hints show only where the form allows them
      return !static_cast<TForm*>(Control)->ShowHint();
    // A key that a widget ignored travels on to its parent; it was handled at the first.
    const auto* K = static_cast<QKeyEvent*>(E);
    if (E == FLastEvent && K->timestamp() == FLastTimestamp && FLastReceiver &&
        W != FLastReceiver && W->isAncestorOf(FLastReceiver))
      return false;
    FLastEvent = E;
    FLastTimestamp = K->timestamp();
    FLastReceiver = W;
    bool Consumed = false;
    TControl* C = Control;
    SafeDispatch([&] {
      Consumed = static_cast<TForm*>(C)->HandleKey(K->key(), K->modifiers(), CharOf(*K));
    });
    return Consumed;
  }
  void closeEvent(QCloseEvent* E) override {
    E->ignore();
    if (auto* F = static_cast<TForm*>(Control))
      SafeDispatch([F] { F->Close(); });
  }

private:
  const QEvent* FLastEvent = nullptr;
  quint64 FLastTimestamp = 0;
  QPointer<QWidget> FLastReceiver;
};

} // namespace

TScreen* Screen = &TheScreen;

void SafeDispatch(const std::function<void()>& Code) {
  try {
    Code();
  } catch (const std::exception& E) {
    HandleError(E.what());
  } catch (...) {
    HandleError("Unknown error");
  }
}

void ReportErrorLater(const std::string& Message) noexcept {
  try {
    if (Application) {
      Application->ShowExceptionLater(Message);
      return;
    }
  } catch (...) {
  }
  std::fprintf(stderr, "%s\n", Message.c_str());
}

TForm* GetParentForm(const TControl* Control) {
  const TControl* C = Control;
  while (C && C->Parent())
    C = C->Parent();
  return dynamic_cast<TForm*>(const_cast<TControl*>(C));
}

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo Info("TForm", &TWinControl::StaticClassInfo(), {});
  return Info;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new TFormWidget) {
  TControl::SetVisible(false);
  Widget()->resize(320, 240);
  SetColor(clBtnFace);
  SetFont(TFont{});
}

void TForm::SetVisible(bool Value) {
  if (Value == Visible())
    return;
  if (Value) {
    if (OnShow)
      SafeDispatch([this] { OnShow(this); });
    TControl::SetVisible(true);
    if (FPosition == poScreenCenter)
      Widget()->move((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2);
    Widget()->show();
    Widget()->activateWindow();
    if (FActiveControl && FActiveControl->Widget())
      FActiveControl->Widget()->setFocus();
  } else {
    TControl::SetVisible(false);
    Widget()->hide();
    if (OnHide)
      SafeDispatch([this] { OnHide(this); });
  }
}

// A window's left and top are those of its frame, its width and height those of its
// client area, as the window system reports and takes them back without drift.
void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const QSize Old = Widget()->size();
  Widget()->move(ALeft, ATop);
  Widget()->resize(std::max(AWidth, 0), std::max(AHeight, 0));
  if (Widget()->size() != Old)
    WidgetResized();
}

void TForm::TextChanged() {
  Widget()->setWindowTitle(Latin1(Text()));
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  if (FModalLoop && Value != mrNone)
    FModalLoop->exit();
}

int TForm::ShowModal() {
  if (Visible() || FModalLoop)
    throw Exception("Cannot make a visible window modal");
  FModalResult = mrNone;
  Widget()->setWindowModality(Qt::ApplicationModal);
  Show();
  if (FModalResult == mrNone) {
    QEventLoop Loop;
    FModalLoop = &Loop;
    Loop.exec();
    FModalLoop = nullptr;
  }
  Hide();
  Widget()->setWindowModality(Qt::NonModal);
  return FModalResult;
}

void TForm::Close() {
  if (FModalLoop) {
    SetModalResult(mrCancel);
  } else if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::PostClose() {
  QMetaObject::invokeMethod(
      Widget(), [this] { SafeDispatch([this] { Close(); }); }, Qt::QueuedConnection);
}

void TForm::SetActiveControl(TControl* Value) {
  FActiveControl = Value;
  if (Value && Visible() && Value->Widget() && Value->Widget()->isVisible())
    Value->Widget()->setFocus();
}

void TForm::ControlDestroying(TControl* C) {
  if (FActiveControl == C)
    FActiveControl = nullptr;
}

void TForm::AfterConstruction() {
  if (OnCreate)
    SafeDispatch([this] { OnCreate(this); });
}

TButton* TForm::FindDialogButton(bool Cancel) const {
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TButton*>(Components(I)))
      if (Cancel ? B->Cancel() : B->Default())
        return B;
  return nullptr;
}

// Enter reaches the focused button, else the default one, and Escape the cancel button, only
// while that button could take the focus: visible and enabled up to the form.
bool TForm::HandleKey(int QtKey, Qt::KeyboardModifiers Mods, char Key) {
  const bool Plain = (Mods & ~Qt::KeypadModifier) == Qt::NoModifier;
  auto Usable = [this](TButton* B) {
    return B && B->Widget() && B->Widget()->isVisibleTo(Widget()) && B->Widget()->isEnabled();
  };
  if (Plain && (QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter || QtKey == Qt::Key_Escape)) {
    TButton* B = nullptr;
    if (QtKey == Qt::Key_Escape) {
      B = FindDialogButton(true);
    } else {
      auto* Link = dynamic_cast<TWidgetLink*>(Widget()->focusWidget());
      B = Link ? dynamic_cast<TButton*>(Link->Control) : nullptr;
      if (!B || GetParentForm(B) != this)
        B = FindDialogButton(false);
    }
    if (Usable(B)) {
      B->Click();
      return true;
    }
  }
  if (FKeyPreview && OnKeyPress && Key != 0) {
    char K = Key;
    OnKeyPress(this, K);
    return K == 0;
  }
  return false;
}

void TForm::BeforeDestruction() {
  SetVisible(false);
  if (OnDestroy)
    SafeDispatch([this] { OnDestroy(this); });
  if (Application)
    Application->ForgetForm(this);
  TWinControl::BeforeDestruction();
}

TFormLoader::TFormLoader(TForm* Root, const std::string& Name) : FRoot(Root) {
  Root->SetComponentState(csLoading);
  Root->SetName(Name);
}

void TFormLoader::Register(TComponent* C, const std::string& Name, TWinControl* Parent) {
  C->SetComponentState(csLoading);
  FLoading.push_back(C);
  C->SetName(Name);
  if (Parent) {
    auto* Control = dynamic_cast<TControl*>(C);
    if (!Control)
      throw Exception(Name + " is no control and cannot have a parent");
    Control->SetParent(Parent);
  }
}

// A failing Loaded is shown once the form is up, and the form goes on loading.
void TFormLoader::Finish() {
  auto Load = [](TComponent* C) {
    try {
      C->Loaded();
    } catch (const std::exception& E) {
      ReportErrorLater(E.what());
    } catch (...) {
      ReportErrorLater("Unknown error");
    }
    C->ClearComponentState(csLoading);
  };
  Load(FRoot);
  for (TComponent* C : FLoading)
    Load(C);
  FLoading.clear();
  QWidget* Previous = nullptr;
  FRoot->ApplyTabOrder(Previous);
}

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo Info("TApplication", &TComponent::StaticClassInfo(), {});
  return Info;
}

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
  if (qApp)
    Title = QCoreApplication::applicationName().toLatin1().toStdString();
}

TApplication::~TApplication() {
  DestroyComponents();
  ShowPendingErrors();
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
  QMessageBox Box(QMessageBox::Critical, Latin1(Title), Latin1(Message), QMessageBox::Ok);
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

void TApplication::ShowPendingErrors() {
  std::vector<std::string> Pending;
  Pending.swap(FPendingErrors);
  for (const std::string& M : Pending)
    HandleError(M);
}

int TApplication::MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  if (MessageDlgHook)
    return MessageDlgHook(Msg, Type, Buttons);
  static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm"};
  static const QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question};
  QMessageBox Box(Icons[Type], QString::fromLatin1(Captions[Type]), Latin1(Msg));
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

int TScreen::Width() const {
  if (FWidth > 0)
    return FWidth;
  const QScreen* S = qApp ? QGuiApplication::primaryScreen() : nullptr;
  return S ? S->geometry().width() : 1024;
}

int TScreen::Height() const {
  if (FHeight > 0)
    return FHeight;
  const QScreen* S = qApp ? QGuiApplication::primaryScreen() : nullptr;
  return S ? S->geometry().height() : 768;
}

void TScreen::SetSize(int AWidth, int AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

void TScreen::ResetSize() {
  FWidth = FHeight = 0;
}

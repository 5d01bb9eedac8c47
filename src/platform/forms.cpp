#include "forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>

#include "qtstr.h"
#include "screen.h"
#include "stdctrls.h"

namespace {

TFormHost* Host = nullptr;

} // namespace

void SetFormHost(TFormHost* AHost) {
  Host = AHost;
}

TForm* GetParentForm(const TControl* Control) {
  const TControl* C = Control;
  while (C && C->Parent())
    C = C->Parent();
  return dynamic_cast<TForm*>(const_cast<TControl*>(C));
}

QWidget* DialogParentOf(const TComponent* Source) {
  for (const TComponent* C = Source; C; C = C->Owner()) {
    if (const auto* Control = dynamic_cast<const TControl*>(C))
      if (const TForm* F = GetParentForm(Control))
        return F->DialogParent();
  }
  return nullptr;
}

QWidget* TForm::DialogParent() const {
  if (Widget()->isVisible())
    return Widget();
  return FShownOver && FShownOver->isVisible() ? FShownOver.data() : nullptr;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new TFormWidget) {
  TControl::SetVisible(false);
  Widget()->setMinimumSize(MinFormWidth, MinFormHeight);
  Widget()->resize(320, 240);
  SetColor(clBtnFace);
  SetFont(TFont{});
}

void TForm::SetVisible(bool Value) {
  if (Value == Visible())
    return;
  if (Value) {
    RunEvent(OnShow);
    TControl::SetVisible(true);
    KeepOnScreen();
    if (FPosition == poScreenCenter)
      Widget()->move((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2);
    Widget()->show();
    Widget()->activateWindow();
    if (FActiveControl && FActiveControl->Widget())
      FActiveControl->Widget()->setFocus();
  } else {
    TControl::SetVisible(false);
    Widget()->hide();
    RunEvent(OnHide);
  }
}

void TForm::BringToFront() {
  // A minimized window comes back as it was before, maximized or not.
  if (Widget()->isMinimized())
    Widget()->setWindowState(Widget()->windowState() & ~Qt::WindowMinimized);
  Widget()->raise();
  Widget()->activateWindow();
}

// A window's left and top are those of its frame, its width and height those of its
// client area, as the window system reports and takes them back without drift. The minimum
// size holds here too.
void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const QSize Old = Widget()->size();
  Widget()->move(ALeft, ATop);
  Widget()->resize(std::max(AWidth, MinFormWidth), std::max(AHeight, MinFormHeight));
  if (Widget()->size() != Old)
    WidgetResized();
}

void TForm::KeepOnScreen() {
  const QRect Area = Screen->WorkAreaFor(Left(), Top(), Width(), Height());
  const int W = std::min(Width(), Area.width());
  const int H = std::min(Height(), Area.height());
  int L = Left(), T = Top();
  if (!Screen->OnAnyWorkArea(L, T, W, H)) {
    L = std::clamp(L, Area.left(), std::max(Area.left(), Area.left() + Area.width() - W));
    T = std::clamp(T, Area.top(), std::max(Area.top(), Area.top() + Area.height() - H));
  }
  if (L != Left() || T != Top() || W != Width() || H != Height())
    SetBounds(L, T, W, H);
}

void TForm::TextChanged() {
  Widget()->setWindowTitle(ToQString(Text()));
}

void TForm::SetModalResult(int Value) {
  FModalResult = Value;
  if (FModalLoop && Value != mrNone)
    FModalLoop->exit();
}

int TForm::ShowModal(const TForm* Owner) {
  if (Visible() || FModalLoop)
    throw Exception("Cannot make a visible window modal");
  FModalResult = mrNone;
  Widget()->setWindowModality(Qt::ApplicationModal);
  // A dialog to the desktop (X ties only a dialog to its window), tied to the window it comes
  // from at every show: one dialog serves every window, and has no Qt parent, which would free it
  // with its window.
  if (Widget()->windowType() != Qt::Dialog)
    Widget()->setWindowFlags((Widget()->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  FShownOver = Owner && Owner != this ? Owner->DialogParent() : nullptr;
  Widget()->winId();
  Widget()->windowHandle()->setTransientParent(FShownOver ? FShownOver->windowHandle() : nullptr);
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
  } else if (Host && Host->IsMainForm(this)) {
    Host->Terminate();
  } else {
    TCloseAction Action = caHide;
    if (OnClose)
      OnClose(this, Action);
    if (Action != caNone)
      Hide();
    if (Action == caFree)
      Release();
  }
}

void TForm::Release() {
  QPointer<QWidget> W = Widget();
  QMetaObject::invokeMethod(
      qApp,
      [this, W] {
        if (W)
          TComponent::Free(this);
      },
      Qt::QueuedConnection);
}

void TForm::PostClose() {
  QMetaObject::invokeMethod(
      Widget(), [this] { SafeDispatch(this, [this] { Close(); }); }, Qt::QueuedConnection);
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
  RunEvent(OnCreate);
}

// The first default (or cancel) button that could take the focus: visible and enabled up to the
// form. A hidden one leaves the key to the next.
TButton* TForm::FindDialogButton(bool Cancel) const {
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* B = dynamic_cast<TButton*>(Components(I)))
      if ((Cancel ? B->Cancel() : B->Default()) && CanTakeKey(B))
        return B;
  return nullptr;
}

bool TForm::CanTakeKey(TButton* B) const {
  return B && B->Widget() && B->Widget()->isVisibleTo(Widget()) && B->Widget()->isEnabled();
}

// Enter reaches the focused button, else the default one, and Escape the cancel button, only
// while that button could take the focus: visible and enabled up to the form.
bool TForm::HandleKey(int QtKey, Qt::KeyboardModifiers Mods, char Key) {
  const bool Plain = (Mods & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (Plain && (QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter || QtKey == Qt::Key_Escape)) {
    TButton* B = nullptr;
    if (QtKey == Qt::Key_Escape) {
      B = FindDialogButton(true);
    } else {
      // A focused control that acts on Enter itself (a panel that takes the focus) gets it.
      TControl* Focused = OfWidget(Widget()->focusWidget());
      if (Focused && GetParentForm(Focused) == this && Focused->ActsOnKey(Qt::Key_Return)) {
        Focused->Activate();
        return true;
      }
      B = dynamic_cast<TButton*>(Focused);
      if (!B || GetParentForm(B) != this || !CanTakeKey(B))
        B = FindDialogButton(false);
    }
    if (B) {
      B->Click();
      return true;
    }
  }
  if (FKeyPreview && OnKeyPress && Key != 0) {
    char K = Key;
    OnKeyPress(this, K);
    // As on the framework's own system, a preview that swallows the space character still
    // leaves the key's press of the focused button to it.
    if (K == 0 && Key == ' ' && QtKey == Qt::Key_Space) {
      // The focus may be on a part of a control (an arrow of a spin button).
      const TControl* Focused = nullptr;
      for (const QWidget* W = Widget()->focusWidget(); W && !Focused && W != Widget();
           W = W->parentWidget())
        Focused = OfWidget(W);
      if (Focused && Focused->ActsOnKey(Qt::Key_Space))
        return false;
    }
    return K == 0;
  }
  return false;
}

// A box opened while the form goes would let its timers tick on in the middle of the destruction;
// its errors are shown once it has gone.
void TForm::RunEvent(const TNotifyEvent& Event) {
  if (!Event)
    return;
  if (!(ComponentState() & csDestroying)) {
    SafeDispatch(this, [&] { Event(this); });
    return;
  }
  try {
    Event(this);
  } catch (const std::exception& E) {
    ReportErrorLater(E.what());
  } catch (...) {
    ReportErrorLater("Unknown error");
  }
}

void TForm::BeforeDestruction() {
  SetComponentState(csDestroying);
  SetVisible(false);
  RunEvent(OnDestroy);
  if (Host)
    Host->ForgetForm(this);
  TWinControl::BeforeDestruction();
}

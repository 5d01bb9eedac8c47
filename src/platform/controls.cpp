#include "controls.h"

#include "qtstr.h"

#include <QAccessible>

#include <QToolTip>
#include <algorithm>

const TClassInfo& TControl::StaticClassInfo() {
  static const TClassInfo Info(&TComponent::StaticClassInfo(),
                               {StrProp<TControl>("Caption", &TControl::Text, &TControl::SetText),
                                StrProp<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
                                {"Left", TTypeKind::tkInteger, {}, {}},
                                {"Top", TTypeKind::tkInteger, {}, {}},
                                {"Width", TTypeKind::tkInteger, {}, {}},
                                {"Height", TTypeKind::tkInteger, {}, {}},
                                {"Visible", TTypeKind::tkEnumeration, {}, {}}});
  return Info;
}

TControl::TControl(TComponent* AOwner, QWidget* Widget) : TComponent(AOwner), FWidget(Widget) {
  if (auto* Link = dynamic_cast<TWidgetLink*>(Widget))
    Link->Control = this;
  FWidget->setAutoFillBackground(false);
}

TControl* TControl::OfWidget(const QWidget* W) {
  const auto* Link = dynamic_cast<const TWidgetLink*>(W);
  return Link ? Link->Control : nullptr;
}

TControl::~TControl() {
  for (TWinControl* P = FParent; P; P = P->Parent())
    P->ControlDestroying(this);
  if (FParent)
    FParent->RemoveControl(this);
  if (FWidget) {
    if (auto* Link = dynamic_cast<TWidgetLink*>(FWidget.data()))
      Link->Control = nullptr;
    delete FWidget.data();
  }
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent)
    return;
  // The old ancestors forget it as they would forget a destroyed control.
  for (TWinControl* P = FParent; P; P = P->Parent())
    P->ControlDestroying(this);
  if (FParent)
    FParent->RemoveControl(this);
  FParent = AParent;
  if (FWidget) {
    const QRect G = FWidget->geometry();
    FWidget->setParent(AParent ? AParent->Widget() : nullptr);
    FWidget->setGeometry(G);
    FWidget->setVisible(FVisible && AParent);
  }
  if (FParent)
    FParent->InsertControl(this);
  ColorChanged();
}

int TControl::Left() const {
  return FWidget ? FWidget->x() : 0;
}
int TControl::Top() const {
  return FWidget ? FWidget->y() : 0;
}
int TControl::Width() const {
  return FWidget ? FWidget->width() : 0;
}
int TControl::Height() const {
  return FWidget ? FWidget->height() : 0;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!FWidget)
    return;
  PlaceWidget(ALeft, ATop, AWidth, AHeight);
  if (FParent)
    FParent->Realign(this);
}

void TControl::PlaceWidget(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!FWidget)
    return;
  const QSize Old = FWidget->size();
  FWidget->setGeometry(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
  // Qt holds back the resize event of a hidden widget until it is shown.
  if (FWidget->size() != Old)
    WidgetResized();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign)
    return;
  FAlign = Value;
  if (FParent)
    FParent->Realign(this);
}

void TControl::SetVisible(bool Value) {
  FVisible = Value;
  if (FWidget && FParent) {
    // A control that goes while it holds the focus leaves it with its window, as the framework
    // does; Qt would hand it on to the next control, which a following Enter would then press.
    QWidget* Focus = FWidget->window()->focusWidget();
    if (!Value && Focus && (Focus == FWidget || FWidget->isAncestorOf(Focus)))
      FWidget->window()->setFocus(Qt::OtherFocusReason);
    FWidget->setVisible(Value);
  }
  if (FParent)
    FParent->Realign(this);
}

void TControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FWidget)
    FWidget->setEnabled(Value);
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText)
    return;
  FText = Value;
  TextChanged();
  AccessibleValueChanged();
}

std::string TControl::AccessibleName() const {
  return FWidget ? FromQString(FWidget->accessibleName()) : std::string();
}

void TControl::SetAccessibleName(const std::string& Value) {
  if (FWidget)
    FWidget->setAccessibleName(ToQString(Value));
}

// Told as a text change, old text for new, which is what a screen reader following the control
// hears.
void TControl::AccessibleValueChanged() {
  if (!FWidget || !QAccessible::isActive() || (FParent && FParent->AccessibleAsOne()))
    return;
  const std::string Now = AccessibleText();
  if (Now == FAnnounced)
    return;
  QAccessibleTextUpdateEvent E(FWidget, 0, ToQString(FAnnounced), ToQString(Now));
  FAnnounced = Now;
  QAccessible::updateAccessibility(&E);
}

// Told to assistive technology only when it changes: a screen reader speaks every change of the
// focused control's description.
void TControl::SetAccessibleDescription(const std::string& Value) {
  if (FWidget && FWidget->accessibleDescription() != ToQString(Value))
    FWidget->setAccessibleDescription(ToQString(Value));
}

void TControl::SetHint(const std::string& Value) {
  FHint = Value;
  if (FWidget)
    FWidget->setToolTip(ToQString(Value));
}

TColor TControl::Color() const {
  if (FParentColor && FParent)
    return FParent->Color();
  return FColor;
}

void TControl::SetColor(TColor Value) {
  FColor = Value;
  FParentColor = false;
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  ColorChanged();
}

void TControl::ColorChanged() {
  ApplyColor();
}

// A control in its parent's colour lets the parent's background show through.
void TControl::ApplyColor() {
  if (!FWidget)
    return;
  QPalette P = FWidget->palette();
  P.setColor(QPalette::Window, ColorToQColor(Color()));
  FWidget->setPalette(P);
  FWidget->setAutoFillBackground(!FParentColor || !FParent);
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* C : FControls)
    if (C->ParentColor())
      C->ColorChanged();
}

void TControl::Repaint() {
  if (FWidget)
    FWidget->update();
}

void TControl::SetFont(const TFont& Value) {
  FFont = Value;
  if (FWidget) {
    FWidget->setFont(Value.ToQFont());
    QPalette P = FWidget->palette();
    P.setColor(QPalette::WindowText, ColorToQColor(Value.Color));
    P.setColor(QPalette::ButtonText, ColorToQColor(Value.Color));
    P.setColor(QPalette::Text, ColorToQColor(Value.Color));
    FWidget->setPalette(P);
  }
  FontChanged();
}

void TControl::SetCursor(TCursor Value) {
  FCursor = Value;
  if (!FWidget)
    return;
  switch (Value) {
  case crHandPoint:
    FWidget->setCursor(Qt::PointingHandCursor);
    break;
  case crCross:
    FWidget->setCursor(Qt::CrossCursor);
    break;
  case crIBeam:
    FWidget->setCursor(Qt::IBeamCursor);
    break;
  case crArrow:
    FWidget->setCursor(Qt::ArrowCursor);
    break;
  default:
    FWidget->unsetCursor();
  }
}

// A caption that equalled the old name follows the new one, except while the owning control
// is being loaded: a layout names its controls before it gives them their captions.
void TControl::SetName(const std::string& NewName) {
  auto* OwnerControl = dynamic_cast<TControl*>(Owner());
  const bool FollowName =
      Name() == Text() && !(OwnerControl && (OwnerControl->ComponentState() & csLoading));
  TComponent::SetName(NewName);
  if (FollowName)
    SetText(NewName);
}

void TControl::Click() {
  if (FOnClick)
    FOnClick(this);
}

void TControl::Activate() {
  if (OnClick()) {
    Click();
    return;
  }
  if (OnMouseDown)
    OnMouseDown(this, mbLeft, ssLeft, 0, 0);
}

bool TControl::TabStop() const {
  return FWidget && (FWidget->focusPolicy() & Qt::TabFocus);
}

void TControl::SetTabStop(bool Value) {
  if (FWidget)
    FWidget->setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
}

void TControl::WidgetMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, QPoint Pos) {
  if (!OnMouseDown)
    return;
  const TMouseButton B = Button == Qt::RightButton    ? mbRight
                         : Button == Qt::MiddleButton ? mbMiddle
                                                      : mbLeft;
  TShiftState Shift = 0;
  if (Mods & Qt::ShiftModifier)
    Shift |= ssShift;
  if (Mods & Qt::AltModifier)
    Shift |= ssAlt;
  if (Mods & Qt::ControlModifier)
    Shift |= ssCtrl;
  if (B == mbRight)
    Shift |= ssRight;
  else if (B == mbLeft)
    Shift |= ssLeft;
  SafeDispatch(this, [&] { OnMouseDown(this, B, Shift, Pos.x(), Pos.y()); });
}

TWinControl::~TWinControl() {
  // Children still parented here outlive this widget only as controls; let them forget it.
  for (TControl* C : std::vector<TControl*>(FControls))
    C->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* C) {
  FControls.push_back(C);
  Realign(C);
}

void TWinControl::RemoveControl(TControl* C) {
  auto It = std::find(FControls.begin(), FControls.end(), C);
  if (It == FControls.end())
    return;
  FControls.erase(It);
  Realign();
}

QRect TWinControl::ClientRect() const {
  return QRect(0, 0, Width(), Height());
}

void TWinControl::Realign(TControl* Trigger) {
  if (!Widget())
    return;
  const QRect Client = ClientRect();
  int L = Client.left(), T = Client.top();
  int R = L + Client.width(), B = T + Client.height();
  // Within one alignment the order is that of the current positions; equal positions keep
  // the order of insertion.
  auto Group = [this, Trigger](TAlign A) {
    std::vector<TControl*> G;
    for (TControl* C : FControls)
      if (C->Align() == A && C->Visible())
        G.push_back(C);
    // Smaller keys come first.
    auto Key = [A](TControl* C) {
      switch (A) {
      case alTop:
        return C->Top();
      case alBottom:
        return -(C->Top() + C->Height());
      case alLeft:
        return C->Left();
      case alRight:
        return -(C->Left() + C->Width());
      default:
        return 0;
      }
    };
    std::stable_sort(G.begin(), G.end(), [&](TControl* X, TControl* Y) {
      const int KX = Key(X), KY = Key(Y);
      return KX < KY || (KX == KY && X == Trigger && Y != Trigger);
    });
    return G;
  };
  auto Place = [](TControl* C, int X, int Y, int W, int H) { C->PlaceWidget(X, Y, W, H); };
  for (TControl* C : Group(alTop)) {
    const int H = C->Height();
    Place(C, L, T, R - L, H);
    T += H;
  }
  for (TControl* C : Group(alBottom)) {
    const int H = C->Height();
    Place(C, L, B - H, R - L, H);
    B -= H;
  }
  for (TControl* C : Group(alLeft)) {
    const int W = C->Width();
    Place(C, L, T, W, B - T);
    L += W;
  }
  for (TControl* C : Group(alRight)) {
    const int W = C->Width();
    Place(C, R - W, T, W, B - T);
    R -= W;
  }
  for (TControl* C : Group(alClient))
    Place(C, L, T, R - L, B - T);
}

// Every widget that can take the focus has its place, also one that is no Tab stop now: a radio
// button becomes one when it is checked.
void TControl::AddToTabOrder(QWidget*& Previous) {
  QWidget* W = Widget();
  if (!W || W->focusPolicy() == Qt::NoFocus)
    return;
  if (Previous)
    QWidget::setTabOrder(Previous, W);
  Previous = W;
}

QRect TControl::AccessibleTextRect() const {
  return QRect(0, 0, Width(), Height());
}

void TWinControl::ApplyTabOrder(QWidget*& Previous) {
  std::vector<TControl*> Ordered(FControls);
  std::stable_sort(Ordered.begin(), Ordered.end(), [](TControl* X, TControl* Y) {
    const unsigned XO = static_cast<unsigned>(X->TabOrder());
    const unsigned YO = static_cast<unsigned>(Y->TabOrder());
    return XO < YO; // Controls without a tab order (-1) go last.
  });
  for (TControl* C : Ordered) {
    C->AddToTabOrder(Previous);
    if (auto* WC = dynamic_cast<TWinControl*>(C))
      WC->ApplyTabOrder(Previous);
  }
}

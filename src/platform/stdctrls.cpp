#include "stdctrls.h"

#include "controlwidget.h"
#include "qtstr.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

class TCheckBoxWidget : public TControlWidget<QCheckBox> {
protected:
  // A state set on the widget itself, not through the control (assistive technology's Toggle
  // does so), goes through the control like a click. The control's own changes go by
  // setCheckState, which does not come here.
  void checkStateSet() override {
    TControlWidget<QCheckBox>::checkStateSet();
    auto* C = static_cast<TCheckBox*>(Control);
    if (!C)
      return;
    const TCheckBoxState Now = checkState() == Qt::Checked            ? cbChecked
                               : checkState() == Qt::PartiallyChecked ? cbGrayed
                                                                      : cbUnchecked;
    if (Now != C->State())
      SafeDispatch(C, [C, Now] { C->SetState(Now); });
  }
  // The whole control takes the click, not only its box and text.
  bool hitButton(const QPoint& Pos) const override { return rect().contains(Pos); }
  // The control decides the next state, so that the user's click and code share one path.
  void nextCheckState() override {
    if (auto* C = static_cast<TCheckBox*>(Control))
      SafeDispatch(C, [C] { C->Toggle(); });
  }
};

// Qt drops the selection of a line edit that loses the focus; the framework keeps it and only
// stops painting it, unless told to keep it visible.
class TEditWidget : public TControlWidget<QLineEdit> {
public:
  bool HideSelection = true;
  bool FitText = false;

  // The control's own font, or a smaller size of it that shows the whole text; at 7 points the
  // text scrolls as usual.
  void Fit() {
    if (!Control || (!FitText && !Fitted))
      return;
    Fitted = FitText;
    QFont F = Control->Font().ToQFont();
    if (FitText && !text().isEmpty()) {
      const int Room = TextRoom();
      const int Smallest = std::max(1, qRound(7.0 * logicalDpiY() / 72.0));
      for (int Pixels = QFontInfo(F).pixelSize(); Pixels >= Smallest; --Pixels) {
        F.setPixelSize(Pixels);
        if (QFontMetrics(F).horizontalAdvance(text()) <= Room)
          break;
      }
    }
    if (F != font())
      setFont(F);
  }

  void ShowSelectionColors() {
    const bool Hidden = HideSelection && !hasFocus();
    QPalette P = palette();
    const QPalette Default = QApplication::palette(this);
    for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive}) {
      P.setBrush(G, QPalette::Highlight,
                 Hidden ? QBrush(Qt::transparent) : Default.brush(G, QPalette::Highlight));
      P.setBrush(G, QPalette::HighlightedText,
                 Hidden ? P.brush(G, QPalette::Text) : Default.brush(G, QPalette::HighlightedText));
    }
    setPalette(P);
  }

protected:
  void resizeEvent(QResizeEvent* E) override {
    TControlWidget<QLineEdit>::resizeEvent(E);
    Fit();
  }
  // Qt's line edit drops the selection of an unfocused edit when its window becomes active, a
  // moment after the window shows; the framework keeps it, as it does when the focus goes.
  bool event(QEvent* E) override {
    if (E->type() == QEvent::WindowActivate)
      return QWidget::event(E);
    return TControlWidget<QLineEdit>::event(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    TControlWidget<QLineEdit>::focusInEvent(E);
    ShowSelectionColors();
  }
  void focusOutEvent(QFocusEvent* E) override {
    const int Start = selectionStart(), Length = selectionLength();
    TControlWidget<QLineEdit>::focusOutEvent(E);
    if (Start >= 0 && Length > 0)
      setSelection(Start, Length);
    ShowSelectionColors();
  }

public:
  // Where character Offset of a text that fits shows: the line edit lays its text out from the
  // left of its contents (less its text margins and the two pixels it keeps on either side),
  // or from the right or the middle as its alignment says.
  QRect CharacterRect(int Offset) const {
    const QFontMetrics FM(font());
    const QString T = text();
    const QRect Line = TextLine();
    int Left = Line.left();
    const int Free = Line.width() - FM.horizontalAdvance(T);
    if (alignment() & Qt::AlignRight)
      Left += std::max(0, Free);
    else if (alignment() & Qt::AlignHCenter)
      Left += std::max(0, Free / 2);
    const int X = Left + FM.horizontalAdvance(T.left(Offset));
    return QRect(X, Line.top(), FM.horizontalAdvance(T.mid(Offset, 1)), Line.height());
  }

private:
  bool Fitted = false;

  QRect TextLine() const {
    QStyleOptionFrame Opt;
    initStyleOption(&Opt);
    const QRect R = style()
                        ->subElementRect(QStyle::SE_LineEditContents, &Opt, this)
                        .marginsRemoved(textMargins());
    return R.adjusted(2, 0, -2, 0);
  }

  // Where the line edit lays out its text, less room for the cursor after the text.
  int TextRoom() const {
    QStyleOptionFrame Opt;
    initStyleOption(&Opt);
    const int Cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &Opt, this);
    return TextLine().width() - 1 - Cursor;
  }
};

Qt::Alignment HorizontalAlignment(TAlignment A) {
  return A == taRightJustify ? Qt::AlignRight : A == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

} // namespace

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new TControlWidget<QLabel>(true)) {
  auto* L = static_cast<QLabel*>(Widget());
  L->setTextFormat(Qt::PlainText);
  L->resize(65, 17);
  SetParentColor(true);
  ApplyAlignment();
}

void TLabel::ApplyAlignment() {
  static_cast<QLabel*>(Widget())->setAlignment(HorizontalAlignment(FAlignment) | Qt::AlignTop);
}

void TLabel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  ApplyAlignment();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  FWordWrap = Value;
  static_cast<QLabel*>(Widget())->setWordWrap(Value);
  AdjustBounds();
}

void TLabel::TextChanged() {
  static_cast<QLabel*>(Widget())->setText(ToQString(Text()));
  AdjustBounds();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!FAutoSize || Loading())
    return;
  const QSize Hint = Widget()->sizeHint();
  if (FWordWrap)
    SetBounds(Left(), Top(), Width(), Widget()->heightForWidth(Width()));
  else
    SetBounds(Left(), Top(), Hint.width(), Hint.height());
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QPushButton>) {
  auto* B = static_cast<QPushButton*>(Widget());
  B->setAutoDefault(false);
  B->resize(75, 25);
  QObject::connect(B, &QPushButton::clicked, [this] { SafeDispatch(this, [this] { Click(); }); });
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  static_cast<QPushButton*>(Widget())->setDefault(Value);
}

void TButton::TextChanged() {
  static_cast<QPushButton*>(Widget())->setText(ToQString(Text()));
}

// The form takes the button's modal result, none included, as the framework's buttons do.
void TButton::Click() {
  const TControl* Top = this;
  while (Top->Parent())
    Top = Top->Parent();
  if (auto* Host = dynamic_cast<TModalHost*>(const_cast<TControl*>(Top)))
    Host->SetModalResult(FModalResult);
  TWinControl::Click();
}

const TClassInfo& TCheckBox::StaticClassInfo() {
  static const TClassInfo Info(&TWinControl::StaticClassInfo(),
                               {{"State", TTypeKind::tkEnumeration, {}, {}},
                                {"Checked", TTypeKind::tkEnumeration, {}, {}},
                                {"AllowGrayed", TTypeKind::tkEnumeration, {}, {}}});
  return Info;
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new TCheckBoxWidget) {
  Widget()->resize(97, 17);
  SetParentColor(true);
}

void TCheckBox::ShowState() {
  auto* B = static_cast<QCheckBox*>(Widget());
  B->setTristate(FAllowGrayed || FState == cbGrayed);
  B->setCheckState(FState == cbChecked  ? Qt::Checked
                   : FState == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (Value == FState)
    return;
  FState = Value;
  ShowState();
  if (!Loading())
    Click();
}

// The designed state is the starting point, not a change: it clicks nobody.
void TCheckBox::Loaded() {
  TWinControl::Loaded();
  ShowState();
}

void TCheckBox::SetAllowGrayed(bool Value) {
  FAllowGrayed = Value;
  ShowState();
}

void TCheckBox::Toggle() {
  switch (FState) {
  case cbUnchecked:
    SetState(FAllowGrayed ? cbGrayed : cbChecked);
    break;
  case cbChecked:
    SetState(cbUnchecked);
    break;
  case cbGrayed:
    SetState(cbChecked);
    break;
  }
}

void TCheckBox::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Widget()->setLayoutDirection(Value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCheckBox::TextChanged() {
  static_cast<QCheckBox*>(Widget())->setText(ToQString(Text()));
}

namespace {

class TRadioButtonWidget : public TControlWidget<QRadioButton> {
protected:
  void nextCheckState() override { setChecked(true); }
  void keyPressEvent(QKeyEvent* E) override {
    // A radio button that answers a press of the mouse is pressed by the space bar alike.
    if (E->key() == Qt::Key_Space && !E->isAutoRepeat() && Control && Control->OnMouseDown) {
      TControl* C = Control;
      SafeDispatch(C, [C] { C->Activate(); });
      E->accept();
      return;
    }
    // The arrow keys move to the radio button before or after it in its group, the others of
    // its parent, and press it, as a click does.
    const int K = E->key();
    if (Control &&
        (K == Qt::Key_Up || K == Qt::Key_Left || K == Qt::Key_Down || K == Qt::Key_Right)) {
      if (TRadioButton* Next = Neighbour(K == Qt::Key_Down || K == Qt::Key_Right)) {
        Next->Widget()->setFocus(Qt::TabFocusReason);
        SafeDispatch(Next, [Next] { Next->Activate(); });
      }
      E->accept();
      return;
    }
    TControlWidget<QRadioButton>::keyPressEvent(E);
  }

private:
  // The group's next (or previous) radio button that can take the focus, round the group.
  TRadioButton* Neighbour(bool Forward) const {
    std::vector<TRadioButton*> Group;
    if (TWinControl* Parent = Control->Parent())
      for (int I = 0; I < Parent->ControlCount(); ++I)
        if (auto* R = dynamic_cast<TRadioButton*>(Parent->Controls(I));
            R && (R == Control || (R->Widget()->isVisibleTo(window()) && R->Widget()->isEnabled())))
          Group.push_back(R);
    std::stable_sort(Group.begin(), Group.end(), [](const TRadioButton* A, const TRadioButton* B) {
      return static_cast<unsigned>(A->TabOrder()) < static_cast<unsigned>(B->TabOrder());
    });
    const auto Here = std::find(Group.begin(), Group.end(), Control);
    if (Group.size() < 2 || Here == Group.end())
      return nullptr;
    const std::size_t I = std::size_t(Here - Group.begin());
    return Group[(I + (Forward ? 1 : Group.size() - 1)) % Group.size()];
  }
};

// The flat look: a smaller circle and less room between it and the text.
class TFlatStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override {
    switch (Metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 11;
    case PM_RadioButtonLabelSpacing:
      return 3;
    default:
      return QProxyStyle::pixelMetric(Metric, Option, Widget);
    }
  }
};

QStyle* FlatStyle() {
  static QPointer<QStyle> Style;
  if (!Style) {
    Style = new TFlatStyle;
    Style->setParent(qApp);
  }
  return Style;
}

} // namespace

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, new TRadioButtonWidget) {
  auto* R = static_cast<QRadioButton*>(Widget());
  R->setAutoExclusive(false);
  // Tab reaches the checked one of a group; the arrow keys the others.
  R->setFocusPolicy(Qt::ClickFocus);
  QObject::connect(R, &QRadioButton::toggled,
                   [R](bool On) { R->setFocusPolicy(On ? Qt::StrongFocus : Qt::ClickFocus); });
  // A click by the mouse or the space bar checks it first, then runs OnClick.
  QObject::connect(R, &QRadioButton::clicked, [this] { SafeDispatch(this, [this] { Click(); }); });
  Widget()->resize(113, 17);
  SetParentColor(true);
}

void TRadioButton::SetFlat(bool Value) {
  FFlat = Value;
  Widget()->setStyle(Value ? FlatStyle() : nullptr);
}

bool TRadioButton::Checked() const {
  return static_cast<QRadioButton*>(Widget())->isChecked();
}

void TRadioButton::Activate() {
  SetChecked(true);
  TWinControl::Activate();
}

void TRadioButton::SetChecked(bool Value) {
  static_cast<QRadioButton*>(Widget())->setChecked(Value);
}

void TRadioButton::TextChanged() {
  static_cast<QRadioButton*>(Widget())->setText(ToQString(Text()));
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new TEditWidget) {
  auto* E = static_cast<TEditWidget*>(Widget());
  E->resize(121, 21);
  SetColor(clWindow);
  E->ShowSelectionColors();
  QObject::connect(E, &QLineEdit::textEdited,
                   [this](const QString& S) { SetText(FromQString(S)); });
}

bool TEdit::HideSelection() const {
  return static_cast<TEditWidget*>(Widget())->HideSelection;
}

void TEdit::SetHideSelection(bool Value) {
  auto* E = static_cast<TEditWidget*>(Widget());
  E->HideSelection = Value;
  E->ShowSelectionColors();
}

bool TEdit::FitText() const {
  return static_cast<TEditWidget*>(Widget())->FitText;
}

void TEdit::SetFitText(bool Value) {
  auto* E = static_cast<TEditWidget*>(Widget());
  E->FitText = Value;
  E->Fit();
}

QRect TEdit::CharacterRect(int Offset) const {
  return static_cast<TEditWidget*>(Widget())->CharacterRect(Offset);
}

bool TEdit::ReadOnly() const {
  return static_cast<QLineEdit*>(Widget())->isReadOnly();
}
void TEdit::SetReadOnly(bool Value) {
  static_cast<QLineEdit*>(Widget())->setReadOnly(Value);
}

int TEdit::SelStart() const {
  auto* E = static_cast<QLineEdit*>(Widget());
  return E->hasSelectedText() ? int(E->selectionStart()) : int(E->cursorPosition());
}

void TEdit::SetSelStart(int Value) {
  auto* E = static_cast<QLineEdit*>(Widget());
  E->deselect();
  E->setCursorPosition(Value);
}

int TEdit::SelLength() const {
  return int(static_cast<QLineEdit*>(Widget())->selectedText().size());
}

void TEdit::SetSelLength(int Value) {
  auto* E = static_cast<QLineEdit*>(Widget());
  const int Start = SelStart();
  if (Value <= 0) {
    E->deselect();
    E->setCursorPosition(Start);
  } else {
    E->setSelection(Start, std::min<int>(Value, int(E->text().size()) - Start));
  }
}

void TEdit::TextChanged() {
  auto* E = static_cast<QLineEdit*>(Widget());
  const QString S = ToQString(Text());
  if (E->text() != S)
    E->setText(S);
  static_cast<TEditWidget*>(Widget())->Fit();
}

// A hidden selection is painted in the text's own colour, which the font gives.
void TEdit::FontChanged() {
  auto* E = static_cast<TEditWidget*>(Widget());
  E->Fit();
  E->ShowSelectionColors();
}

void TEdit::ApplyColor() {
  QPalette P = Widget()->palette();
  P.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(P);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QGroupBox>) {
  Widget()->resize(185, 105);
  SetParentColor(true);
}

void TGroupBox::TextChanged() {
  static_cast<QGroupBox*>(Widget())->setTitle(ToQString(Text()));
}

/*
 * Implements a bevelled panel control and a repeating timer component on Qt widgets and QTimer.
 * The panel's private widget hands painting, tooltips, space-bar presses and focus changes to its
 * TPanel. TPanel draws in this order: outer bevel, border, inner bevel, face, focus frame,
 * caption. The caption's font shrinks, or '#' fills replace it, when it does not fit. The timer
 * restarts or stops its QTimer after each change of Enabled or Interval, and guards its handler
 * against reentry and against being freed mid-handler.
 */
#include "extctrls.h"

#include "controlwidget.h"
#include "qtstr.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

class TPanelWidget : public TControlWidget<QWidget> {
public:
  TPanelWidget() : TControlWidget<QWidget>(true) {}

protected:
  void paintEvent(QPaintEvent*) override {
    if (!Control)
      return;
    QPainter P(this);
    static_cast<TPanel*>(Control)->Paint(P);
  }
  // Where the face shows hashes, the tooltip shows what they stand for.
  bool event(QEvent* E) override {
    if (E->type() == QEvent::ToolTip && Control) {
      const auto* P = static_cast<TPanel*>(Control);
      const QString Whole = ToQString(P->Text());
      // A caption that fits after shrinking its font comes back whole, so only the '#' fill
      // differs from Whole and gets a tooltip.
      if (P->FitText() && P->FittedText() != Whole) {
        QToolTip::showText(static_cast<QHelpEvent*>(E)->globalPos(), Whole, this);
        // Returning true keeps the base handler from showing a tooltip of its own.
        return true;
      }
    }
    return TControlWidget<QWidget>::event(E);
  }
  // A panel that takes the focus is pressed by the space bar as by a click.
  void keyPressEvent(QKeyEvent* E) override {
    // Auto-repeat is ignored, so holding the space bar activates the panel once.
    if (E->key() == Qt::Key_Space && !E->isAutoRepeat() && Control && Control->CanActivate()) {
      TControl* C = Control;
      // The lambda captures the control pointer by value rather than the widget.
      SafeDispatch(C, [C] { C->Activate(); });
      E->accept();
      return;
    }
    TControlWidget<QWidget>::keyPressEvent(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    // FocusChanged reads the widget's hasFocus to set FocusShown and repaint.
    TControlWidget<QWidget>::focusInEvent(E);
    if (Control)
      Control->FocusChanged();
  }
  void focusOutEvent(QFocusEvent* E) override {
    TControlWidget<QWidget>::focusOutEvent(E);
    if (Control)
      Control->FocusChanged();
  }
};

// Draws Width nested rectangle outlines, top and left in Top, bottom and right in Bottom,
// and shrinks R by Width on every side.
void Frame3D(QPainter& P, QRect& R, const QColor& Top, const QColor& Bottom, int Width) {
  // The loop stops once R collapses, so R may shrink by less than Width: a 4-pixel-wide R with
  // Width 3 goes 4, 2, 0 and stops after two outlines.
  for (int I = 0; I < Width && R.width() > 0 && R.height() > 0; ++I) {
    const int L = R.left(), T = R.top(), Rt = R.right(), B = R.bottom();
    P.setPen(Top);
    P.drawLine(L, B, L, T);
    P.drawLine(L, T, Rt, T);
    P.setPen(Bottom);
    P.drawLine(Rt, T, Rt, B);
    P.drawLine(Rt, B, L, B);
    R.adjust(1, 1, -1, -1);
  }
}

void BevelColors(TPanelBevel Bevel, QColor& Top, QColor& Bottom) {
  const QColor Light = ColorToQColor(clBtnHighlight), Dark = ColorToQColor(clBtnShadow);
  // Only bvLowered puts the dark colour top-left; bvRaised and bvSpace both get light top-left.
  Top = Bevel == bvLowered ? Dark : Light;
  Bottom = Bevel == bvLowered ? Light : Dark;
}

} // namespace

const TClassInfo& TPanel::StaticClassInfo() {
  static const TClassInfo Info(&TWinControl::StaticClassInfo(),
                               {{"BevelInner", TTypeKind::tkEnumeration, {}, {}},
                                {"BevelOuter", TTypeKind::tkEnumeration, {}, {}},
                                {"BevelWidth", TTypeKind::tkInteger, {}, {}},
                                {"Color", TTypeKind::tkInteger, {}, {}}});
  return Info;
}

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new TPanelWidget) {
  Widget()->resize(185, 41);
}

void TPanel::BevelsChanged() {
  // Bevel and border widths change ClientRect, so children are realigned as well as repainted.
  Realign();
  Repaint();
}

void TPanel::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  BevelsChanged();
}

void TPanel::SetBevelOuter(TPanelBevel Value) {
  FBevelOuter = Value;
  BevelsChanged();
}

void TPanel::SetBevelWidth(int Value) {
  // The check comes before the store, so a rejected value leaves the old width.
  if (Value < 1)
    throw ERangeError("Range check error");
  FBevelWidth = Value;
  BevelsChanged();
}

void TPanel::SetBorderWidth(int Value) {
  // A negative border is clamped to 0, not rejected.
  FBorderWidth = Value < 0 ? 0 : Value;
  BevelsChanged();
}

void TPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  Repaint();
}

void TPanel::SetFocusShown(bool Value) {
  FFocusShown = Value;
  Repaint();
}

void TPanel::FocusChanged() {
  SetFocusShown(Widget()->hasFocus());
}

bool TPanel::ActsOnKey(int QtKey) const {
  // TabStop is required, so only a panel that takes the focus claims Space and Enter;
  // TForm::HandleKey asks this for Enter.
  return TabStop() && CanActivate() &&
         (QtKey == Qt::Key_Space || QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter);
}

void TPanel::SetFitText(bool Value) {
  FFitText = Value;
  Repaint();
}

QString TPanel::FittedText(QFont* Font) const {
  const QString Whole = ToQString(Text());
  QFont F = Widget()->font();
  if (FFitText && !Whole.isEmpty()) {
    const int Room = ClientRect().width();
    // The 7-point floor in pixels: at 96 dpi, 7 * 96 / 72 = 9.33, rounded to 9.
    const int Smallest = std::max(1, qRound(7.0 * Widget()->logicalDpiY() / 72.0));
    // Steps down one pixel at a time from the current size; the first size whose width fits Room
    // wins.
    for (int Pixels = QFontInfo(F).pixelSize(); Pixels >= Smallest; --Pixels) {
      F.setPixelSize(Pixels);
      if (QFontMetrics(F).horizontalAdvance(Whole) <= Room) {
        if (Font)
          *Font = F;
        return Whole;
      }
    }
    F = Widget()->font();
    const int Hash = std::max(1, QFontMetrics(F).horizontalAdvance(QLatin1Char('#')));
    if (Font)
      *Font = F;
    // Fill count is Room divided by the '#' width: Room 50 and a 7-pixel '#' give 7 hashes. A
    // negative Room gives an empty string.
    return QString(std::max(Room, 0) / Hash, QLatin1Char('#'));
  }
  if (Font)
    *Font = F;
  return Whole;
}

QRect TPanel::ClientRect() const {
  // Border 2 plus both bevels of width 1 insets every side by 4.
  int Inset = FBorderWidth;
  if (FBevelOuter != bvNone)
    Inset += FBevelWidth;
  if (FBevelInner != bvNone)
    Inset += FBevelWidth;
  return QRect(0, 0, Width(), Height()).adjusted(Inset, Inset, -Inset, -Inset);
}

void TPanel::Paint(QPainter& P) {
  QRect R(0, 0, Width(), Height());
  const QColor Face = ColorToQColor(Color());
  QColor Top, Bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, Top, Bottom);
    Frame3D(P, R, Top, Bottom, FBevelWidth);
  }
  // The border is drawn in the face colour, so it reads as part of the face.
  Frame3D(P, R, Face, Face, FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, Top, Bottom);
    Frame3D(P, R, Top, Bottom, FBevelWidth);
  }
  P.fillRect(R, Face);
  if (FFocusShown && R.width() > 2 && R.height() > 2) {
    P.setPen(QPen(ColorToQColor(clBlack), 1, Qt::DotLine));
    // drawRect's outline covers one pixel beyond the rectangle's width and height, hence -2 on
    // right and bottom for an equal 1-pixel gap.
    P.drawRect(R.adjusted(1, 1, -2, -2));
  }
  if (Text().empty())
    return;
  QFont Fitted;
  const QString Shown = FittedText(&Fitted);
  P.setFont(Fitted);
  P.setPen(ColorToQColor(Font().Color));
  const int H = FAlignment == taLeftJustify    ? Qt::AlignLeft
                : FAlignment == taRightJustify ? Qt::AlignRight
                                               : Qt::AlignHCenter;
  // TextHideMnemonic shows no '&' underline.
  P.drawText(R, H | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, Shown);
}

const TClassInfo& TTimer::StaticClassInfo() {
  static const TClassInfo Info(
      &TComponent::StaticClassInfo(),
      {{"Enabled", TTypeKind::tkEnumeration, {}, {}}, {"Interval", TTypeKind::tkInteger, {}, {}}});
  return Info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
  // Starts running at once with the defaults (enabled, 1000 ms).
  Update();
}

void TTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  Update();
}

void TTimer::SetInterval(int Value) {
  FInterval = Value;
  Update();
}

void TTimer::Update() {
  // An interval of 0 or less stops the timer rather than firing continuously.
  if (FEnabled && FInterval > 0)
    FTimer.start(FInterval);
  else
    FTimer.stop();
}

// A tick whose handler is still running (it opened a modal loop, an error box for instance)
// is skipped rather than nested, so a failing handler cannot pile up error boxes.
void TTimer::Tick() {
  if (FInTick || !OnTimer)
    return;
  FInTick = true;
  // The local copy keeps the flag alive after the destructor; if the handler freed the timer,
  // *Alive is false and the dead object is not touched.
  const std::shared_ptr<bool> Alive = FAlive;
  SafeDispatch(this, [this] { OnTimer(this); });
  if (*Alive)
    FInTick = false;
}

TTimer::~TTimer() {
  *FAlive = false;
}

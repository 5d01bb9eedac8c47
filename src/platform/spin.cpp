#include "spin.h"

#include "controlwidget.h"

#include <QPainter>
#include <QToolButton>

namespace {

// One half of the pair, with the framework's glyph: a black triangle 9 pixels wide and 6 high.
class TSpinArrow : public QToolButton {
public:
  TSpinArrow(QWidget* Parent, bool Up) : QToolButton(Parent), FUp(Up) {}

protected:
  void paintEvent(QPaintEvent* E) override {
    QToolButton::paintEvent(E);
    QPainter P(this);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    P.setBrush(isEnabled() ? QColor(Qt::black)
                           : palette().color(QPalette::Disabled, QPalette::Text));
    const QPointF C = QRectF(rect()).center();
    const qreal Tip = FUp ? -3 : 3;
    const QPointF Triangle[] = {C + QPointF(0, Tip), C + QPointF(-4.5, -Tip),
                                C + QPointF(4.5, -Tip)};
    P.drawPolygon(Triangle, 3);
  }

private:
  bool FUp;
};

} // namespace

TSpinButton::TSpinButton(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QWidget>) {
  auto MakeArrow = [this](bool Up, TNotifyEvent TSpinButton::*Event) {
    auto* B = new TSpinArrow(Widget(), Up);
    B->setAutoRepeat(true);
    // A Tab stop, but a click leaves the focus where it is: a form that moves the focus after
    // each step would otherwise end a held arrow's repeat.
    B->setFocusPolicy(Qt::TabFocus);
    QObject::connect(B, &QToolButton::clicked, [this, Event] {
      SafeDispatch(this, [this, Event] {
        if (this->*Event)
          (this->*Event)(this);
      });
    });
    return B;
  };
  FUp = MakeArrow(true, &TSpinButton::OnUpClick);
  FDown = MakeArrow(false, &TSpinButton::OnDownClick);
  // Named by what they do: their pictures say nothing to a screen reader.
  FUp->setAccessibleName(QStringLiteral("Step up"));
  FDown->setAccessibleName(QStringLiteral("Step down"));
  Widget()->resize(20, 25);
  SetParentColor(true);
}

void TSpinButton::AddToTabOrder(QWidget*& Previous) {
  for (QWidget* W : {FUp, FDown}) {
    if (Previous)
      QWidget::setTabOrder(Previous, W);
    Previous = W;
  }
}

void TSpinButton::WidgetResized() {
  const int W = Width(), H = Height(), Half = H / 2;
  FUp->setGeometry(0, 0, W, Half);
  FDown->setGeometry(0, Half, W, H - Half);
}

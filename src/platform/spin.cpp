#include "spin.h"

#include "controlwidget.h"

#include <QToolButton>

TSpinButton::TSpinButton(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QWidget>) {
  auto MakeArrow = [this](Qt::ArrowType Arrow, TNotifyEvent TSpinButton::*Event) {
    auto* B = new QToolButton(Widget());
    B->setArrowType(Arrow);
    B->setAutoRepeat(true);
    B->setFocusPolicy(Qt::NoFocus);
    QObject::connect(B, &QToolButton::clicked, [this, Event] {
      SafeDispatch([this, Event] {
        if (this->*Event)
          (this->*Event)(this);
      });
    });
    return B;
  };
  FUp = MakeArrow(Qt::UpArrow, &TSpinButton::OnUpClick);
  FDown = MakeArrow(Qt::DownArrow, &TSpinButton::OnDownClick);
  Widget()->resize(20, 25);
  SetParentColor(true);
}

void TSpinButton::WidgetResized() {
  const int W = Width(), H = Height(), Half = H / 2;
  FUp->setGeometry(0, 0, W, Half);
  FDown->setGeometry(0, Half, W, H - Half);
}

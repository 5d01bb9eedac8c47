#pragma once

#include "controls.h"

#include <QMouseEvent>
#include <QResizeEvent>

// A Qt widget that reports size changes and mouse presses to its control. Widgets without a
// click of their own (panels, labels) also turn a left press and release inside them into
// the control's Click.
template <class Base> class TControlWidget : public Base, public TWidgetLink {
public:
  explicit TControlWidget(bool ClicksOnRelease = false) : FClicksOnRelease(ClicksOnRelease) {}

protected:
  void resizeEvent(QResizeEvent* E) override {
    Base::resizeEvent(E);
    if (Control)
      Control->WidgetResized();
  }
  void mousePressEvent(QMouseEvent* E) override {
    FPressed = E->button() == Qt::LeftButton;
    if (Control)
      Control->WidgetMouseDown(E->button(), E->modifiers(), E->position().toPoint());
    Base::mousePressEvent(E);
    if (FClicksOnRelease)
      E->accept();
  }
  void mouseReleaseEvent(QMouseEvent* E) override {
    const bool Click = FClicksOnRelease && FPressed && E->button() == Qt::LeftButton &&
                       this->rect().contains(E->position().toPoint());
    FPressed = false;
    Base::mouseReleaseEvent(E);
    if (Click && Control) {
      TControl* C = Control;
      SafeDispatch(C, [C] { C->Click(); });
    }
    if (FClicksOnRelease)
      E->accept();
  }

private:
  bool FClicksOnRelease;
  bool FPressed = false;
};

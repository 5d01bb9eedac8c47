#include "comctrls.h"

#include "controlwidget.h"

const TClassInfo& TToolButton::StaticClassInfo() {
  static const TClassInfo Info("TToolButton", &TControl::StaticClassInfo(), {});
  return Info;
}

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, new TControlWidget<QWidget>) {
  Widget()->resize(23, 22);
  SetParentColor(true);
}

const TClassInfo& TToolBar::StaticClassInfo() {
  static const TClassInfo Info("TToolBar", &TWinControl::StaticClassInfo(), {});
  return Info;
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QWidget>) {
  Widget()->resize(150, 29);
  SetParentColor(true);
}

void TToolBar::SetButtonHeight(int Value) {
  FButtonHeight = Value;
  Realign();
}

// The row starts 2 pixels below the bar's top edge, as the framework's flat bar has it.
void TToolBar::Realign(TControl*) {
  constexpr int RowTop = 2;
  int X = 0;
  for (int I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    if (!C->Visible() || !C->Widget())
      continue;
    const int H = dynamic_cast<TToolButton*>(C) ? FButtonHeight : C->Height();
    C->PlaceWidget(X, RowTop, C->Width(), H);
    X += C->Width();
  }
}

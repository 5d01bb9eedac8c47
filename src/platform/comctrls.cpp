#include "comctrls.h"

#include "controlwidget.h"

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, new TControlWidget<QWidget>) {
  Widget()->resize(23, 22);
  SetParentColor(true);
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  FStyle = Value;
  if (Parent())
    Parent()->Realign(this);
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QWidget>) {
  Widget()->resize(150, 29);
  SetParentColor(true);
}

void TToolBar::SetButtonHeight(int Value) {
  FButtonHeight = Value;
  Realign();
}

void TToolBar::SetButtonWidth(int Value) {
  FButtonWidth = Value;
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
    int W = C->Width(), H = C->Height();
    if (auto* B = dynamic_cast<TToolButton*>(C)) {
      H = FButtonHeight;
      if (B->Style() == tbsButton)
        W = FButtonWidth;
    }
    C->PlaceWidget(X, RowTop, W, H);
    X += W;
  }
}

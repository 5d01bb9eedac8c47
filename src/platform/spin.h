#pragma once

#include "controls.h"

// An up and a down arrow button, one above the other; holding one repeats it.
class TSpinButton : public TWinControl {
public:
  explicit TSpinButton(TComponent* AOwner);
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;
  void WidgetResized() override;
  // Each arrow is a Tab stop of its own, pressed by the space bar.
  void AddToTabOrder(QWidget*& Previous) override;
  bool ActsOnKey(int QtKey) const override { return QtKey == Qt::Key_Space; }
  QWidget* UpButton() const { return FUp; }
  QWidget* DownButton() const { return FDown; }

private:
  QWidget* FUp;
  QWidget* FDown;
};

#pragma once

#include "controls.h"

enum TToolButtonStyle { tbsButton, tbsSeparator };

// A tool bar's own button. The program places only separators: a blank gap of the separator's
// own width. A button takes the bar's button width.
class TToolButton : public TControl {
public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);

private:
  TToolButtonStyle FStyle = tbsButton;
};

// Lines its visible controls up from the left in the order they were placed on it. Other
// controls keep their own size; tool buttons take the bar's button height.
class TToolBar : public TWinControl {
public:
  explicit TToolBar(TComponent* AOwner);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  void Realign(TControl* Trigger = nullptr) override;

private:
  int FButtonHeight = 22;
  int FButtonWidth = 23;
};

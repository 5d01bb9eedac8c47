#pragma once

#include "controls.h"

enum TToolButtonStyle { tbsButton, tbsSeparator };

// In a tool bar only as a separator: a gap of its own width.
class TToolButton : public TControl {
  DECLARE_CLASS_INFO()
public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value) { FStyle = Value; }

private:
  TToolButtonStyle FStyle = tbsButton;
};

// Lines its visible controls up from the left in the order they were placed on it, each
// keeping its own width; tool buttons take the bar's button height.
class TToolBar : public TWinControl {
  DECLARE_CLASS_INFO()
public:
  explicit TToolBar(TComponent* AOwner);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value) { FButtonWidth = Value; }
  void Realign(TControl* Trigger = nullptr) override;

private:
  int FButtonHeight = 22;
  int FButtonWidth = 23;
};

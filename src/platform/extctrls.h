#pragma once

#include "controls.h"

#include <QTimer>

class QPainter;

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A panel painted the framework's way: outer bevel, border, inner bevel, then the face with
// the caption in one line, vertically centred.
class TPanel : public TWinControl {
  DECLARE_CLASS_INFO()
public:
  explicit TPanel(TComponent* AOwner);

  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  // At least 1; smaller values raise ERangeError.
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  // A panel that fits its caption draws it in a smaller font, down to 7 points, where it does
  // not fit its face; where it still does not fit, a fill of '#' stands in and the whole caption
  // shows as the tooltip. A value must never show as a part of itself.
  bool FitText() const { return FFitText; }
  void SetFitText(bool Value);
  // What the face shows of the caption, and in which font.
  QString FittedText(QFont* Font = nullptr) const;

  // A dotted frame inside the face that says the panel has the focus: its own, or the focus of
  // the control it is part of.
  bool FocusShown() const { return FFocusShown; }
  void SetFocusShown(bool Value);
  void FocusChanged() override;
  // A panel that takes the focus is pressed by the space bar and by Enter.
  bool ActsOnKey(int QtKey) const override;

  QRect ClientRect() const override;
  void Paint(QPainter& P);

protected:
  void TextChanged() override { Repaint(); }
  void ApplyColor() override { Repaint(); }

private:
  void BevelsChanged();
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
  bool FFitText = false;
  bool FFocusShown = false;
};

// A message timer: its ticks are handled on the user-interface thread, also inside modal loops.
class TTimer : public TComponent {
  DECLARE_CLASS_INFO()
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Interval() const { return FInterval; }
  void SetInterval(int Value);

  TNotifyEvent OnTimer;

private:
  void Update();
  void Tick();
  QTimer FTimer;
  bool FEnabled = true;
  int FInterval = 1000;
  bool FInTick = false;
  // Cleared when the timer goes, so that a tick whose handler freed it stops touching it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

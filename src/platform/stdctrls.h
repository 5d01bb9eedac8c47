#pragma once

#include "controls.h"

class TLabel : public TControl {
public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  void Loaded() override;

protected:
  void TextChanged() override;
  void FontChanged() override { AdjustBounds(); }

private:
  void ApplyAlignment();
  // With AutoSize, fits the label to its text: a wrapping label keeps its width.
  void AdjustBounds();
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
};

// A push button. A button with a modal result hands it to its form when clicked; the
// form's Enter and Escape reach the Default and Cancel buttons while they are visible
// and enabled.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent* AOwner);
  // The space bar presses it, as Qt's button does.
  bool ActsOnKey(int QtKey) const override { return QtKey == Qt::Key_Space; }
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  void Click() override;

protected:
  void ApplyColor() override {}
  void TextChanged() override;

private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box whose Click runs on every change of state, whoever makes it, and never for a
// state it already has.
class TCheckBox : public TWinControl {
  DECLARE_CLASS_INFO()
public:
  explicit TCheckBox(TComponent* AOwner);
  // The space bar presses it, as Qt's button does.
  bool ActsOnKey(int QtKey) const override { return QtKey == Qt::Key_Space; }
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  // taRightJustify puts the text right of the box, taLeftJustify left of it.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // The state a click by the user gives.
  void Toggle();
  void Loaded() override;

protected:
  void TextChanged() override;

private:
  void ShowState();
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
};

// A click checks it; it is unchecked only by code.
class TRadioButton : public TWinControl {
public:
  explicit TRadioButton(TComponent* AOwner);
  // The space bar presses it, as Qt's button does.
  bool ActsOnKey(int QtKey) const override { return QtKey == Qt::Key_Space; }
  // Checks it, then does what a click does, as the mouse and the space bar do.
  void Activate() override;
  bool Checked() const;
  void SetChecked(bool Value);
  // A flat button draws a smaller, flat circle closer to its text.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

protected:
  void TextChanged() override;

private:
  bool FFlat = false;
};

// A single-line edit; the program uses it read-only, as a display with a selection.
class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* AOwner);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  // The selection stays when the edit loses the focus; HideSelection decides whether it is
  // painted meanwhile.
  bool HideSelection() const;
  void SetHideSelection(bool Value);
  // A fitting edit shows its whole text in a smaller font where its own is too large for it,
  // down to 7 points; a longer text scrolls as in any edit.
  bool FitText() const;
  void SetFitText(bool Value);
  // Where character Offset of the text shows, in the edit's own coordinates, as long as the text
  // fits (a fitting edit's does).
  QRect CharacterRect(int Offset) const;

protected:
  void ApplyColor() override;
  void TextChanged() override;
  void FontChanged() override;
};

class TGroupBox : public TWinControl {
public:
  explicit TGroupBox(TComponent* AOwner);

protected:
  void TextChanged() override;
};

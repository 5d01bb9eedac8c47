#pragma once

#include "desim.h"
#include "forms.h"
#include "kcomp.h"
#include "spin.h"
#include "stdctrls.h"

#include <memory>

// The keypad: a prompt, the display line with the starting value beside it, large keys and a
// four-function calculator whose live result is the number it gives back. While the result lies
// outside the caller's limits the OK button is hidden and a red Over or Under marker says which
// limit is broken. Reached through InputNumber.
class TFormNumerot : public TForm {
public:
  explicit TFormNumerot(TComponent* AOwner);

  // Shows the keypad modally, starting from Value; true when the user confirmed a value within
  // MinValue and MaxValue, which is then in Value. Desim decimals are shown for the result.
  // The keypad is a dialog of Owner's window (none: a window of its own).
  bool Ask(const std::string& Prompt, double& Value, double MinValue, double MaxValue, int Desim,
           const TForm* Owner = nullptr);

  // The keys. Each ends by bringing the dialog up to date with UpdateDisplay; without a value
  // being asked for (the form shown on its own) they do nothing.
  void Oper(char Ch);
  void CalcResult();
  void Number(int Digit);
  void ChangeSign();
  void BS();
  void InitOrig();
  void Decimal();
  void SetStrVal(const std::string& S);
  // The display line, its selection, the markers, the OK button and the focus.
  void UpdateDisplay();

  void Button0Click(TObject* Sender);
  void ButtonMiinusClick(TObject* Sender);
  void ButtonResultClick(TObject* Sender);
  void ButtonDesClick(TObject* Sender);
  void ButtonBSClick(TObject* Sender);
  void ButtonSignClick(TObject* Sender);
  void SpinButtonLukuUpClick(TObject* Sender);
  void SpinButtonLukuDownClick(TObject* Sender);
  void LabelToClick(TObject* Sender);
  void ErrorOverMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ErrorUnderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormShow(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);

  // The registers of the value being asked for; empty outside Ask.
  const cDesim* Operand() const { return FOperand.get(); }
  const cDesim* Entry() const { return FEntry.get(); }
  const cDesim* Result() const { return FResult.get(); }
  // The pending operator, or a blank.
  char Operator() const { return FOperator; }

  TPanel* PanelKysymys;
  TPanel* PanelKysymysTeksti;
  TLabel* LabelPrompt;
  TPanel* PanelSyotto;
  TRadioButton* ErrorOver;
  TCounter* CounterOrig;
  TRadioButton* ErrorUnder;
  TLabel* LabelTo;
  TEdit* EditLuku;
  TSpinButton* SpinButtonLuku;
  TPanel* PanelNumerot;
  TGroupBox* GroupBoxNumerot;
  TButton* Button7;
  TButton* Button8;
  TButton* Button9;
  TButton* ButtonDiv;
  TButton* ButtonCancel;
  TButton* Button4;
  TButton* Button5;
  TButton* Button6;
  TButton* ButtonMul;
  TButton* ButtonBS;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  TButton* ButtonMiinus;
  TButton* ButtonResult;
  TButton* Button0;
  TButton* ButtonSign;
  TButton* ButtonDes;
  TButton* ButtonPlus;
  TButton* ButtonOK;

private:
  bool Asking() const { return FOperand != nullptr; }

  std::unique_ptr<cDesim> FOperand;
  std::unique_ptr<cDesim> FEntry;
  std::unique_ptr<cDesim> FResult;
  char FOperator = ' ';
  // While a key settles the pending operation before its own: nothing is told in between.
  bool FHoldDescription = false;
};

// The one keypad of the program: made by the first InputNumber, kept for the rest of the run.
extern TFormNumerot* FormNumerot;

// Asks the user for a number on the keypad; true when a value within the limits was confirmed,
// which is then in Value, false (Value unchanged) when the user cancelled. The keypad is a dialog
// of the window of Owner, the form that asks.
bool InputNumber(const std::string& Prompt, double& Value, int Desim, double MinValue,
                 double MaxValue, const TForm* Owner = nullptr);

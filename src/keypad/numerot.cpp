/*
 * Builds the keypad dialog in code and runs it as a small calculator over three cDesim registers.
 * FEntry takes the keys, FOperand holds the left side once an operator is pressed, and FResult is
 * recalculated from them by UpdateDisplay after every key. Ask fills the registers, shows the form
 * modally and empties them through TRegisters on every way out, so Asking() also tells whether a
 * question is open. Each key handler returns at once without a question, otherwise changes the
 * registers and FOperator, then calls UpdateDisplay. UpdateDisplay hides OK and shows a limit
 * marker while FResult is out of range. FormKeyPress routes typed characters to the same handlers.
 */
#include "numerot.h"

#include "formloader.h"
#include "numtext.h"

#include <QAccessible>

// Made with no owner by the first InputNumber and reused afterwards; nothing here deletes it.
TFormNumerot* FormNumerot = nullptr;

namespace {

// Height goes into the font as given: negative in most calls here, positive 20 for Cancel.
TFont ArialBold(int Height, TColor Color = clWindowText) {
  TFont F;
  F.Name = "Arial";
  F.Height = Height;
  F.Style = fsBold;
  F.Color = Color;
  return F;
}

// The registers live for one Ask, whatever way it ends.
class TRegisters {
public:
  TRegisters(std::unique_ptr<cDesim>& A, std::unique_ptr<cDesim>& B, std::unique_ptr<cDesim>& C)
      : FA(A), FB(B), FC(C) {}
  // Resetting through the references empties the form's own unique_ptr members, which turns
  // Asking() false again once Ask returns or throws.
  ~TRegisters() {
    FA.reset();
    FB.reset();
    FC.reset();
  }
  TRegisters(const TRegisters&) = delete;
  TRegisters& operator=(const TRegisters&) = delete;

private:
  std::unique_ptr<cDesim>& FA;
  std::unique_ptr<cDesim>& FB;
  std::unique_ptr<cDesim>& FC;
};

} // namespace

// The keypad is a 420 x 457 window; the window system's frame takes 4 pixels on each side and 23
// for the caption, and what is given here is the inside.
TFormNumerot::TFormNumerot(TComponent* AOwner) : TForm(AOwner) {
  // Each control is added by name after the parent passed with it; L.Finish closes the loading at
  // the end of the constructor.
  TFormLoader L(this, "FormNumerot");
  SetCaption("Input");
  // From the sizes above: 412 = 420 - 2 x 4 and 426 = 457 - 23 - 2 x 4.
  SetBounds(0, 0, 412, 426);
  SetPosition(poScreenCenter);
  // With key preview on, typed characters reach FormKeyPress before the focused control, which is
  // how the keyboard drives the registers.
  SetKeyPreview(true);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };

  PanelKysymys = L.Add<TPanel>("PanelKysymys", this);
  PanelKysymys->SetCaption("");
  PanelKysymys->SetAlign(alTop);
  PanelKysymys->SetHeight(137);
  PanelKysymys->SetColor(16744576);

  PanelKysymysTeksti = L.Add<TPanel>("PanelKysymysTeksti", PanelKysymys);
  PanelKysymysTeksti->SetCaption("");
  PanelKysymysTeksti->SetAlign(alTop);
  PanelKysymysTeksti->SetHeight(64);
  PanelKysymysTeksti->SetBevelInner(bvLowered);
  PanelKysymysTeksti->SetBevelWidth(3);

  LabelPrompt = L.Add<TLabel>("LabelPrompt", PanelKysymysTeksti);
  LabelPrompt->SetAlign(alClient);
  LabelPrompt->SetAutoSize(false);
  LabelPrompt->SetWordWrap(true);
  LabelPrompt->SetColor(16777088);
  LabelPrompt->SetFont(ArialBold(-21, clBlack));
  LabelPrompt->SetCaption("LabelPrompt");
  LabelPrompt->SetAccessibleName("Question");

  PanelSyotto = L.Add<TPanel>("PanelSyotto", PanelKysymys);
  PanelSyotto->SetCaption("");
  PanelSyotto->SetAlign(alClient);
  PanelSyotto->SetBevelInner(bvLowered);
  PanelSyotto->SetBevelWidth(2);
  PanelSyotto->SetColor(12615680);

  using TMouseHandler = void (TFormNumerot::*)(TObject*, TMouseButton, TShiftState, int, int);
  // A marker shows the limit passed; its name says which.
  auto Marker = [&](const char* Name, const char* Caption, int Top, TMouseHandler MouseDown,
                    const char* AccessibleName) {
    auto* R = L.Add<TRadioButton>(Name, PanelSyotto);
    R->SetCaption(Caption);
    R->SetAccessibleName(AccessibleName);
    R->SetBounds(8, Top, 97, 17);
    R->SetFlat(true);
    TFont Red = Font();
    Red.Color = clRed;
    R->SetFont(Red);
    // The member pointer is captured by value, so each marker calls its own handler,
    // ErrorOverMouseDown or ErrorUnderMouseDown.
    R->OnMouseDown = [this, MouseDown](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
      (this->*MouseDown)(S, B, Sh, X, Y);
    };
    return R;
  };
  // Ask replaces this caption with MaxValue formatted to Desim decimals; a press then loads that
  // caption through SetStrVal.
  ErrorOver =
      Marker("ErrorOver", "Over", 0, &TFormNumerot::ErrorOverMouseDown, "Over the upper limit");

  CounterOrig = L.Add<TCounter>("CounterOrig", PanelSyotto);
  CounterOrig->SetBounds(8, 16, 97, 33);
  CounterOrig->SetColor(clLime);
  CounterOrig->SetBevelWidth(2);
  CounterOrig->SetFont(ArialBold(-19));
  CounterOrig->SetCursor(crDefault);
  // A click on the starting value does what a click on LabelTo does: InitOrig.
  CounterOrig->SetOnClick([this](TObject* Sender) { LabelToClick(Sender); });
  CounterOrig->SetAccessibleName("Starting value");
  // Reached from the keyboard too: the space bar takes the starting value back, as a click does.
  CounterOrig->SetTabStop(true);

  ErrorUnder = Marker("ErrorUnder", "Under", 48, &TFormNumerot::ErrorUnderMouseDown,
                      "Under the lower limit");

  LabelTo = L.Add<TLabel>("LabelTo", PanelSyotto);
  LabelTo->SetBounds(112, 16, 39, 33);
  LabelTo->SetCaption("=>");
  LabelTo->SetFont(ArialBold(-27));
  LabelTo->SetOnClick([this](TObject* Sender) { LabelToClick(Sender); });
  LabelTo->SetAccessibleName("Back to the starting value");

  EditLuku = L.Add<TEdit>("EditLuku", PanelSyotto);
  EditLuku->SetBounds(152, 11, 193, 42);
  // Read-only, so the line changes only through UpdateDisplay; with HideSelection off, the
  // selection of a loaded entry stays visible while OK has the focus.
  EditLuku->SetReadOnly(true);
  EditLuku->SetHideSelection(false);
  EditLuku->SetColor(8454143);
  EditLuku->SetFont(ArialBold(-29));
  EditLuku->SetFitText(true);
  EditLuku->SetText("0");
  EditLuku->SetAccessibleName("Keypad display");

  SpinButtonLuku = L.Add<TSpinButton>("SpinButtonLuku", PanelSyotto);
  SpinButtonLuku->SetWidth(57);
  SpinButtonLuku->SetHeight(63);
  SpinButtonLuku->SetAlign(alRight);
  SpinButtonLuku->OnUpClick = [this](TObject* Sender) { SpinButtonLukuUpClick(Sender); };
  SpinButtonLuku->OnDownClick = [this](TObject* Sender) { SpinButtonLukuDownClick(Sender); };

  PanelNumerot = L.Add<TPanel>("PanelNumerot", this);
  PanelNumerot->SetCaption("");
  PanelNumerot->SetAlign(alClient);
  PanelNumerot->SetBevelInner(bvLowered);
  PanelNumerot->SetBevelWidth(3);

  GroupBoxNumerot = L.Add<TGroupBox>("GroupBoxNumerot", PanelNumerot);
  GroupBoxNumerot->SetCaption("");
  GroupBoxNumerot->SetAlign(alClient);
  GroupBoxNumerot->SetColor(8421440);

  auto Key = [&](const char* Name, const char* Caption, int Left, int Top, int Width, int Height,
                 int TabOrder) {
    auto* B = L.Add<TButton>(Name, GroupBoxNumerot);
    B->SetCaption(Caption);
    B->SetBounds(Left, Top, Width, Height);
    B->SetTabOrder(TabOrder);
    B->SetFont(ArialBold(-29, clBlack));
    return B;
  };
  // One handler serves all ten digit keys; Digit below stores each key's digit in Tag, which
  // Button0Click reads.
  const TNotifyEvent DigitClick = [this](TObject* Sender) { Button0Click(Sender); };
  auto Digit = [&](const char* Name, int Value, int Left, int Top, int Height, int TabOrder) {
    TButton* B = Key(Name, std::to_string(Value).c_str(), Left, Top, 59, Height, TabOrder);
    B->Tag = Value;
    B->SetOnClick(DigitClick);
    return B;
  };
  // All four operator keys share ButtonMiinusClick, which passes the first character of the
  // caption ('/', 'x', '-' or '+') to Oper.
  const TNotifyEvent OperatorClick = [this](TObject* Sender) { ButtonMiinusClick(Sender); };
  auto Operator = [&](const char* Name, const char* Caption, int Top, int TabOrder) {
    TButton* B = Key(Name, Caption, 240, Top, 59, 47, TabOrder);
    B->SetOnClick(OperatorClick);
    return B;
  };
  Button7 = Digit("Button7", 7, 16, 16, 47, 0);
  Button8 = Digit("Button8", 8, 88, 16, 47, 1);
  Button9 = Digit("Button9", 9, 160, 16, 47, 2);
  ButtonDiv = Operator("ButtonDiv", "/", 16, 13);
  ButtonCancel = Key("ButtonCancel", "Cancel", 320, 16, 65, 47, 14);
  ButtonCancel->SetFont(ArialBold(20, clBlack));
  ButtonCancel->SetCancel(true);
  // A click ends ShowModal with mrCancel, which Ask returns as false.
  ButtonCancel->SetModalResult(mrCancel);
  Button4 = Digit("Button4", 4, 16, 80, 47, 5);
  Button5 = Digit("Button5", 5, 88, 80, 47, 6);
  Button6 = Digit("Button6", 6, 160, 80, 47, 7);
  ButtonMul = Operator("ButtonMul", "x", 80, 17);
  ButtonBS = Key("ButtonBS", "<=", 320, 80, 65, 47, 4);
  ButtonBS->SetOnClick([this](TObject* Sender) { ButtonBSClick(Sender); });
  Button1 = Digit("Button1", 1, 16, 144, 47, 10);
  Button2 = Digit("Button2", 2, 88, 144, 47, 11);
  Button3 = Digit("Button3", 3, 160, 144, 47, 12);
  ButtonMiinus = Operator("ButtonMiinus", "-", 144, 3);
  ButtonResult = Key("ButtonResult", "=", 320, 144, 65, 47, 9);
  ButtonResult->SetOnClick([this](TObject* Sender) { ButtonResultClick(Sender); });
  Button0 = Digit("Button0", 0, 16, 208, 48, 15);
  ButtonSign = Key("ButtonSign", "+/-", 88, 208, 59, 48, 19);
  ButtonSign->SetOnClick([this](TObject* Sender) { ButtonSignClick(Sender); });
  ButtonDes = Key("ButtonDes", ".", 160, 208, 59, 47, 16);
  ButtonDes->SetOnClick([this](TObject* Sender) { ButtonDesClick(Sender); });
  ButtonPlus = Operator("ButtonPlus", "+", 208, 8);
  ButtonOK = Key("ButtonOK", "OK", 320, 208, 65, 47, 18);
  ButtonOK->SetDefault(true);
  // mrOk ends the modal run, but Ask still accepts the value only when FResult is in range.
  ButtonOK->SetModalResult(mrOk);

  // Keys that show a sign are named by what they do: a screen reader would spell the sign.
  const std::pair<TButton*, const char*> Named[] = {
      {ButtonDiv, "Divide"},       {ButtonMul, "Multiply"},     {ButtonMiinus, "Subtract"},
      {ButtonPlus, "Add"},         {ButtonBS, "Backspace"},     {ButtonResult, "Equals"},
      {ButtonSign, "Change sign"}, {ButtonDes, "Decimal point"}};
  for (const auto& [B, Name] : Named)
    B->SetAccessibleName(Name);

  // OK starts with the focus; UpdateDisplay moves it to a marker when OK is hidden and a screen
  // reader is active.
  SetActiveControl(ButtonOK);
  L.Finish();
}

bool TFormNumerot::Ask(const std::string& Prompt, double& Value, double MinValue, double MaxValue,
                       int Desim, const TForm* Owner) {
  // One question at a time: a second one would take the registers from under the first.
  if (Asking() || Visible())
    throw Exception("The keypad is already open");
  FOperator = ' ';
  // Made before the registers so that its destructor resets them whether Ask returns true, returns
  // false or ShowModal throws.
  const TRegisters Registers(FOperand, FEntry, FResult);
  FOperand = std::make_unique<cDesim>(0, 0, MinValue, MaxValue, 3);
  FEntry = std::make_unique<cDesim>(0, Value, MinValue, MaxValue, 6);
  // FEntry and FResult both start from Value, so the display opens on the starting value; only
  // FResult uses the caller's Desim.
  FResult = std::make_unique<cDesim>(Desim, Value, MinValue, MaxValue, Desim);
  CounterOrig->SetValue(Value);
  CounterOrig->SetDesim(Desim);
  // SetStrVal later parses these texts with TextToFloat, so a marker press loads the limit as it
  // is shown, rounded to Desim decimals.
  ErrorOver->SetCaption(FormatDesim(Desim, MaxValue));
  ErrorUnder->SetCaption(FormatDesim(Desim, MinValue));
  LabelPrompt->SetCaption(Prompt);
  // Said with the dialog's name when it opens.
  SetAccessibleDescription(Prompt);
  // OK cannot be pressed while the result is out of range; should the dialog close with OK all
  // the same, it shows again with what was typed.
  for (;;) {
    // Any result but mrOk, whether Cancel or the window closing, returns false with Value
    // untouched.
    if (ShowModal(Owner) != mrOk)
      return false;
    if (FResult->InRange()) {
      Value = FResult->GetValue();
      return true;
    }
  }
}

// Shown without Ask there are no registers, so the form posts its own close; otherwise it shows
// the registers Ask has just filled.
void TFormNumerot::FormShow(TObject*) {
  FOperator = ' ';
  if (!Asking())
    PostClose();
  else
    UpdateDisplay();
}

void TFormNumerot::UpdateDisplay() {
  if (!Asking())
    return;
  // With an operator pending, the line reads operand text, operator and entry text, and FResult is
  // recalculated from both registers on every key, so OK and the markers follow the live result.
  if (cDesim::IsOperator(FOperator)) {
    EditLuku->SetText(FOperand->GetText() + FOperator + FEntry->GetText());
    FResult->Calculate(FOperator, *FOperand, *FEntry);
  } else {
    FResult->TakeValue(*FEntry);
    // A loaded entry is shown through FResult's text rather than its own.
    EditLuku->SetText(FEntry->IsLoaded() ? FResult->GetText() : FEntry->GetText());
  }
  if (FEntry->IsLoaded()) {
    // A loaded entry is shown fully selected; any other entry shows no selection.
    EditLuku->SetSelStart(0);
    EditLuku->SetSelLength(50);
  } else {
    EditLuku->SetSelLength(0);
  }
  EditLuku->Repaint();
  ErrorOver->SetVisible(FResult->IsOver());
  ErrorUnder->SetVisible(FResult->IsUnder());
  // Together with the InRange test in Ask, this keeps an out-of-range value from being confirmed.
  ButtonOK->SetVisible(FResult->InRange());
  // A screen reader hears what the display shows through the control the keypad keeps active,
  // which has the focus: OK, else, while a screen reader runs, the marker that tells why OK went
  // (the space bar on it loads its limit). It is told once a key is done, and before the control
  // takes the focus.
  TControl* Active = ButtonOK->Visible()        ? static_cast<TControl*>(ButtonOK)
                     : !QAccessible::isActive() ? nullptr
                     : ErrorOver->Visible()     ? ErrorOver
                     : ErrorUnder->Visible()    ? ErrorUnder
                                                : nullptr;
  // With OK hidden and no screen reader running, the focus stays where it was.
  if (!Active)
    return;
  // Held only while Oper settles a pending operation, so the settled result is not announced
  // before the new operator.
  if (!FHoldDescription) {
    const std::string Shown = EditLuku->Text();
    if (Active == ButtonOK)
      Active->SetAccessibleDescription(Shown);
    else if (Active == ErrorOver)
      Active->SetAccessibleDescription(Shown + "; loads the upper limit, " + ErrorOver->Caption());
    else
      Active->SetAccessibleDescription(Shown + "; loads the lower limit, " + ErrorUnder->Caption());
  }
  // The description is set before the focus moves, so the control is announced with the new text.
  SetActiveControl(Active);
}

// Operations chain from left to right: a second operator first settles the pending one.
void TFormNumerot::Oper(char Ch) {
  if (!Asking())
    return;
  // Example: after 5, '+', 3 and then '-', CalcResult moves FResult into FEntry and drops '+'; the
  // lines below then move that value into FOperand and wait for the entry after '-'.
  if (FOperator != ' ') {
    // One key, one thing told: the operator's, not the settled result's first.
    FHoldDescription = true;
    CalcResult();
    FHoldDescription = false;
  }
  FOperand->TakeValue(*FEntry);
  FEntry->Clear();
  FOperator = Ch;
  UpdateDisplay();
}

void TFormNumerot::CalcResult() {
  if (!Asking())
    return;
  // The result becomes the entry, FOperand goes to 0 and the operator is dropped, so the next
  // UpdateDisplay has no pending operation.
  FEntry->LoadFrom(*FResult);
  FOperand->Load(0);
  FOperator = ' ';
  UpdateDisplay();
}

void TFormNumerot::Number(int Digit) {
  if (!Asking())
    return;
  FEntry->AddDigit(Digit);
  UpdateDisplay();
}

void TFormNumerot::ChangeSign() {
  if (!Asking())
    return;
  FEntry->Negate();
  UpdateDisplay();
}

// With nothing left to remove, a backspace takes back the pending operator: the first operand
// comes back in its typed form, without losing a digit.
void TFormNumerot::BS() {
  if (!Asking())
    return;
  // Only when FEntry's Backspace returns false and an operator is pending is the operator taken
  // back.
  if (!FEntry->Backspace() && FOperator != ' ') {
    FOperator = ' ';
    FEntry->LoadFrom(*FOperand);
    FEntry->Backspace();
  }
  UpdateDisplay();
}

void TFormNumerot::InitOrig() {
  if (!Asking())
    return;
  // CounterOrig still holds the Value Ask started from, so entry and result return to it and any
  // pending operation is dropped.
  FEntry->Load(CounterOrig->Value());
  FResult->Load(CounterOrig->Value());
  FOperand->Load(0);
  FOperator = ' ';
  UpdateDisplay();
}

void TFormNumerot::Decimal() {
  if (!Asking())
    return;
  FEntry->DecimalPoint();
  UpdateDisplay();
}

void TFormNumerot::SetStrVal(const std::string& S) {
  if (!Asking())
    return;
  FOperand->Load(0);
  // The text is parsed with TextToFloat; the operand and operator are cleared just as in InitOrig.
  FEntry->Load(TextToFloat(S));
  FOperator = ' ';
  UpdateDisplay();
}

void TFormNumerot::Button0Click(TObject* Sender) {
  // Only the digit keys call this handler, each with its digit 0 to 9 in Tag.
  Number(static_cast<TComponent*>(Sender)->Tag);
}

void TFormNumerot::ButtonMiinusClick(TObject* Sender) {
  // An empty caption is ignored rather than read at index 0.
  const std::string& Caption = static_cast<TControl*>(Sender)->Caption();
  if (!Caption.empty())
    Oper(Caption[0]);
}

void TFormNumerot::ButtonResultClick(TObject*) {
  CalcResult();
}

void TFormNumerot::ButtonDesClick(TObject*) {
  Decimal();
}

void TFormNumerot::ButtonBSClick(TObject*) {
  BS();
}

void TFormNumerot::ButtonSignClick(TObject*) {
  ChangeSign();
}

void TFormNumerot::SpinButtonLukuUpClick(TObject*) {
  if (!Asking())
    return;
  // One step up per click through FEntry's AddStep; the down button passes -1.
  FEntry->AddStep(+1);
  UpdateDisplay();
}

void TFormNumerot::SpinButtonLukuDownClick(TObject*) {
  if (!Asking())
    return;
  FEntry->AddStep(-1);
  UpdateDisplay();
}

void TFormNumerot::LabelToClick(TObject*) {
  InitOrig();
}

void TFormNumerot::ErrorOverMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  // The marker's caption is the formatted upper limit set by Ask.
  SetStrVal(ErrorOver->Caption());
}

void TFormNumerot::ErrorUnderMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  SetStrVal(ErrorUnder->Caption());
}

// Every character is the keypad's: none reaches a control of the dialog.
void TFormNumerot::FormKeyPress(TObject*, char& Key) {
  // Operators are tested first, so any character cDesim::IsOperator accepts goes to Oper; 8 is
  // backspace, and 127 (delete) restores the starting value.
  if (cDesim::IsOperator(Key))
    Oper(Key);
  else if (Key == 8)
    BS();
  else if (Key == ',' || Key == '.')
    Decimal();
  else if (Key >= '0' && Key <= '9')
    Number(Key - '0');
  else if (Key == '=')
    CalcResult();
  else if (Key == 127)
    InitOrig();
  // Zeroing Key keeps every character, mapped or not, from reaching the focused control.
  Key = 0;
}

bool InputNumber(const std::string& Prompt, double& Value, int Desim, double MinValue,
                 double MaxValue, const TForm* Owner) {
  if (!FormNumerot)
    FormNumerot = CreateFormObject<TFormNumerot>(nullptr);
  // Ask throws when a question is already open, for instance when InputNumber is called again
  // while the keypad is showing.
  return FormNumerot->Ask(Prompt, Value, MinValue, MaxValue, Desim, Owner);
}

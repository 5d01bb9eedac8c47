/*
 * Implements the keypad parameter. The constructor routes every click to AskValue, which picks a
 * prompt and runs BeforeAsk, the keypad and AfterAsk, each able to cancel. It then sets and saves
 * the value and reports it to AfterSet.
 */
#include "kparam.h"

#include "numerot.h"

// Prompt is registered with its accessors; the other properties only by name and kind.
const TClassInfo& TkParam::StaticClassInfo() {
  static const TClassInfo Info(&TCounter::StaticClassInfo(),
                               {{"MinValue", TTypeKind::tkFloat, {}, {}},
                                {"MaxValue", TTypeKind::tkFloat, {}, {}},
                                StrProp<TkParam>("Prompt", &TkParam::Prompt, &TkParam::SetPrompt),
                                {"BeforeAsk", TTypeKind::tkMethod, {}, {}},
                                {"AfterAsk", TTypeKind::tkMethod, {}, {}},
                                {"AfterSet", TTypeKind::tkMethod, {}, {}}});
  return Info;
}

TkParam::TkParam(TComponent* AOwner) : TCounter(AOwner) {
  SetBevelWidth(1);
  // With AutoSave off, SetValue alone writes nothing; AskValue saves after each accepted value.
  Ini()->SetAutoSave(false);
  Ini()->SetGenName("Param");
  SetDesim(0); // shows 0 from the start
  SetLabelWidth(30);
  SetOnClick([this](TObject* Sender) { ClickAsk(Sender); });
}

void TkParam::ClickAsk(TObject*) {
  AskValue();
}

bool TkParam::AskValue() {
  double V = Value();
  std::string P = FPrompt;
  if (P.empty())
    P = Hint();
  if (P.empty())
    P = Caption();
  if (P.empty())
    P = Name();
  // BeforeAsk and AfterAsk get V by reference, so either may change the value the keypad starts
  // from or the one that is set.
  if (BeforeAsk && !BeforeAsk(this, V))
    return false;
  if (!InputNumber(P, V, Desim(), FMinValue, FMaxValue, GetParentForm(this)))
    return false;
  if (AfterAsk && !AfterAsk(this, V))
    return false;
  SetValue(V);
  // An accepted value always reaches the INI file: through the write of Value with AutoSave,
  // here without.
  if (!Ini()->AutoSave())
    Ini()->SaveValue();
  if (!AfterSet)
    return true;
  // AfterSet gets a copy: a change it makes is not applied, and only its answer counts.
  double Copy = V;
  return AfterSet(this, Copy);
}

#pragma once

#include "kcomp.h"
#include "kinicomp.h"

#include <functional>

// A handler that receives the component and the value, which it may change, and answers whether
// the caller may go on.
using TNotifyAskEvent = std::function<bool(TObject* Sender, double& val)>;

// A display panel whose value the user changes on the keypad: a click asks for a new value
// within MinValue and MaxValue, and a confirmed one is shown and saved. BeforeAsk and AfterAsk
// may veto or adjust the value before and after the keypad; AfterSet hears of the value set.
class TkParam : public TCounter {
  DECLARE_CLASS_INFO()
public:
  explicit TkParam(TComponent* AOwner);

  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  // Shown as the keypad's prompt; when empty, the hint, the caption or the name stands in.
  const std::string& Prompt() const { return FPrompt; }
  void SetPrompt(const std::string& Value) { FPrompt = Value; }

  TNotifyAskEvent BeforeAsk;
  TNotifyAskEvent AfterAsk;
  TNotifyAskEvent AfterSet;

  // The click the parameter starts with: asks for a value.
  virtual void ClickAsk(TObject* Sender);
  // Asks the user for a new value on the keypad; true when one was set and AfterSet agreed.
  virtual bool AskValue();

private:
  double FMinValue = 0;
  double FMaxValue = 100000;
  std::string FPrompt;
};

// The program's persistent check box. Its class name alone matters: it gives the binding the
// generic name "kCheckBox" and the caption rule the prefix to strip.
class TkCheckBox : public TCheckBoxIni {
public:
  using TCheckBoxIni::TCheckBoxIni;
};

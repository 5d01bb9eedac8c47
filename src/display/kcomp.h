#pragma once

#include "extctrls.h"
#include "kinicomp.h"

#include <functional>
#include <memory>

// A handler that receives the component and a copy of the value, which it may not change.
using TNotifyCounterEvent = std::function<void(TObject* Sender, double& val)>;

// The value a stored text gives a panel of Desim decimals: the text read under the regional
// settings, or, written under the other usual convention, as its number; what cannot be read
// gives 0.
double StoredCounterValue(const std::string& Text, int Desim);

// A value shown with Desim decimals in a coloured, bevelled value panel, beside a caption panel
// of LabelWidth pixels at the left. It keeps its value in the INI file (saved when destroyed,
// and on every change with Ini.AutoSave), turns a click anywhere on it into its own click, and
// takes its caption from its name when named.
//
// The look it publishes is its value panel's: Alignment, Color, the bevels and their width are
// the value panel's own, and Caption is the caption panel's text. These accessors hide the
// panel's own and are virtual, like every operation a descendant may replace, and the component
// calls them only through their virtual slots.
class TCounter : public TPanel {
  DECLARE_CLASS_INFO()
public:
  explicit TCounter(TComponent* AOwner);
  ~TCounter() override;

  TIniSave* Ini() const { return FIni.get(); }
  TPanel* ValuePanel() const { return FValuePanel; }
  TPanel* LabelPanel() const { return FLabelPanel; }

  virtual TAlignment Alignment() const;
  virtual void SetAlignment(TAlignment Value);
  virtual TColor Color() const;
  virtual void SetColor(TColor Value);
  virtual TPanelBevel BevelInner() const;
  virtual void SetBevelInner(TPanelBevel Value);
  virtual TPanelBevel BevelOuter() const;
  virtual void SetBevelOuter(TPanelBevel Value);
  virtual int BevelWidth() const;
  // Below 1 raises ERangeError and keeps the bevel.
  virtual void SetBevelWidth(int Value);
  const TNotifyEvent& OnClick() const override;
  // Stores the handler and routes the clicks of both inner panels to PanelClick.
  void SetOnClick(TNotifyEvent Value) override;
  virtual TCursor Cursor() const;
  // The component's cursor and its value panel's; the caption panel keeps its own.
  virtual void SetCursor(TCursor Value);
  virtual std::string Caption() const;
  virtual void SetCaption(const std::string& Value);
  // Top, bottom, left or right; none and client leave the alignment. The caption panel's size
  // is set again from LabelWidth and LabelHeight either way.
  virtual void SetLAlign(TAlign Value);
  virtual TAlign LAlign() const;
  virtual void SetLAlignment(TAlignment Value);
  virtual TAlignment LAlignment() const;
  virtual void SetLabelWidth(int Value);
  virtual void SetLabelHeight(int Value);
  // Shows the value at once, stores it with Ini.AutoSave, then raises AfterChange with a copy.
  virtual void SetValue(double X);
  // Stores the count, then writes Value again with the value it has.
  virtual void SetDesim(int Value);
  virtual void AddValue(double X);
  // Any text; what cannot be read, or fails to be written, gives 0. While the stored value loads,
  // a text written under the other usual regional convention reads as its number.
  virtual void SetAsString(const std::string& Value);
  virtual std::string AsString() const;
  virtual double Value() const;
  // Ignored while loading.
  virtual void SetAsInteger(int Value);
  // The value cut toward zero; beyond the 32-bit range the nearest end of it, NaN gives 0.
  virtual int AsInteger() const;
  // The inner panels' click: the component's own click, when it has a handler.
  virtual void PanelClick(TObject* Sender);

  int Desim() const { return FDesim; }
  int LabelWidth() const { return FLabelWidth; }
  int LabelHeight() const { return FLabelHeight; }

  TNotifyCounterEvent AfterChange;

  void Loaded() override;
  void SetName(const std::string& NewName) override;
  // The value as shown, under the caption of the caption panel; a display that acts on a click
  // from the keyboard (the Multiplier) is a button, whose text is its caption and its value.
  std::string AccessibleValue() const override;
  std::string AccessibleText() const override;
  std::string AccessibleCaption() const override { return Caption(); }
  bool AccessibleAsOne() const override { return true; }
  // The caption where it shows, a label beside the value; on a button, the label of what it
  // shows.
  bool AccessiblePart(const TControl* Part) const override;
  QRect AccessibleTextRect() const override;
  // The value panel shows the focus the component has.
  void FocusChanged() override;

protected:
  // Saves the value while the inner panels and the binding are still there.
  void BeforeDestruction() override;

private:
  bool ActsAsButton() const { return TabStop() && CanActivate(); }
  bool CaptionShows() const { return FLabelWidth > 0 && !Caption().empty(); }

  double FValue = 0;
  int FDesim = 0;
  TPanel* FValuePanel;
  TPanel* FLabelPanel;
  int FLabelWidth = 0;
  int FLabelHeight = 12;
  std::unique_ptr<TIniSave> FIni;
  // While the stored value is being loaded: a text of the other usual regional convention is
  // read as that convention's number.
  bool FLoadingStored = false;
};

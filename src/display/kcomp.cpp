#include "kcomp.h"

#include "numtext.h"

#include <cmath>
#include <limits>

const TClassInfo& TCounter::StaticClassInfo() {
  static const TClassInfo Info(
      &TPanel::StaticClassInfo(),
      {{"Ini", TTypeKind::tkClass, {}, {}},
       {"Value", TTypeKind::tkFloat, {}, {}},
       {"Desim", TTypeKind::tkInteger, {}, {}},
       {"Alignment", TTypeKind::tkEnumeration, {}, {}},
       {"Color", TTypeKind::tkInteger, {}, {}},
       {"BevelInner", TTypeKind::tkEnumeration, {}, {}},
       {"BevelOuter", TTypeKind::tkEnumeration, {}, {}},
       {"BevelWidth", TTypeKind::tkInteger, {}, {}},
       {"OnClick", TTypeKind::tkMethod, {}, {}},
       {"Cursor", TTypeKind::tkInteger, {}, {}},
       StrProp<TCounter>("Caption", &TCounter::Caption, &TCounter::SetCaption),
       {"LAlign", TTypeKind::tkEnumeration, {}, {}},
       {"LAlignment", TTypeKind::tkEnumeration, {}, {}},
       {"LabelWidth", TTypeKind::tkInteger, {}, {}},
       {"LabelHeight", TTypeKind::tkInteger, {}, {}},
       StrProp<TCounter>("AsString", &TCounter::AsString, &TCounter::SetAsString),
       {"AsInteger", TTypeKind::tkInteger, {}, {}},
       {"AfterChange", TTypeKind::tkMethod, {}, {}}});
  return Info;
}

TCounter::TCounter(TComponent* AOwner) : TPanel(AOwner) {
  FValuePanel = new TPanel(this);
  FValuePanel->SetParent(this);
  FValuePanel->SetAlign(alClient);
  FValuePanel->SetAlignment(taRightJustify);
  FValuePanel->SetColor(8454143);
  FValuePanel->SetBevelInner(bvLowered);
  FValuePanel->SetBevelWidth(4);
  // A number cut at the panel's edge would read as another number.
  FValuePanel->SetFitText(true);
  // The component's own face: no bevel, its parent's colour.
  TPanel::SetBevelOuter(bvNone);
  TControl::SetParentColor(true);
  // FValue and FDesim start at 0 without being shown: the value panel stays empty until the
  // first write of Value.
  FLabelPanel = new TPanel(this);
  FLabelPanel->SetParent(this);
  FLabelPanel->SetAlignment(taLeftJustify);
  FLabelPanel->SetParentColor(true);
  FLabelPanel->SetBevelInner(bvNone);
  FLabelPanel->SetBevelOuter(bvNone);
  FLabelPanel->SetCaption("");
  FLabelPanel->SetAlign(alLeft);
  FLabelPanel->SetAccessibleLabel(true);
  FValuePanel->SetAccessibleLabel(true);
  SetLabelWidth(0);
  SetLabelHeight(12);
  FIni = std::make_unique<TIniSave>(this);
  FIni->SetAutoSave(false);
  FIni->SetPropName("AsString");
}

TCounter::~TCounter() {
  FIni.reset();
  FValuePanel = FLabelPanel = nullptr; // freed with the other owned components
}

// The owner frees what it owns before any destructor body runs, so the value goes to the INI
// file here, when it changed. A failed write is reported, not raised: the rest of the window
// still goes.
void TCounter::BeforeDestruction() {
  try {
    FIni->SaveIfChanged();
  } catch (const std::exception& E) {
    ReportErrorLater(E.what());
  }
  TPanel::BeforeDestruction();
}

// The INI file may have been written under other regional settings: a calibration must keep
// its value, not become ten thousand times larger or the default.
void TCounter::Loaded() {
  TPanel::Loaded();
  FLoadingStored = true;
  try {
    FIni->LoadValue();
  } catch (...) {
    FLoadingStored = false;
    throw;
  }
  FLoadingStored = false;
  FIni->KnowLoadedValue();
}

TAlignment TCounter::Alignment() const {
  return FValuePanel->Alignment();
}

void TCounter::SetAlignment(TAlignment Value) {
  FValuePanel->SetAlignment(Value);
}

TColor TCounter::Color() const {
  return FValuePanel->Color();
}

void TCounter::SetColor(TColor Value) {
  FValuePanel->SetColor(Value);
}

TPanelBevel TCounter::BevelInner() const {
  return FValuePanel->BevelInner();
}

void TCounter::SetBevelInner(TPanelBevel Value) {
  FValuePanel->SetBevelInner(Value);
}

TPanelBevel TCounter::BevelOuter() const {
  return FValuePanel->BevelOuter();
}

void TCounter::SetBevelOuter(TPanelBevel Value) {
  FValuePanel->SetBevelOuter(Value);
}

int TCounter::BevelWidth() const {
  return FValuePanel->BevelWidth();
}

void TCounter::SetBevelWidth(int Value) {
  FValuePanel->SetBevelWidth(Value);
}

const TNotifyEvent& TCounter::OnClick() const {
  return TPanel::OnClick();
}

void TCounter::SetOnClick(TNotifyEvent Value) {
  TPanel::SetOnClick(std::move(Value));
  const TNotifyEvent Route = [this](TObject* Sender) { PanelClick(Sender); };
  FValuePanel->SetOnClick(Route);
  FLabelPanel->SetOnClick(Route);
}

TCursor TCounter::Cursor() const {
  return TPanel::Cursor();
}

void TCounter::SetCursor(TCursor Value) {
  TPanel::SetCursor(Value);
  FValuePanel->SetCursor(Value);
}

std::string TCounter::Caption() const {
  return FLabelPanel->Caption();
}

void TCounter::SetCaption(const std::string& Value) {
  FLabelPanel->SetCaption(Value);
}

void TCounter::SetLAlign(TAlign Value) {
  if (Value != alNone && Value != alClient)
    FLabelPanel->SetAlign(Value);
  FLabelPanel->SetWidth(FLabelWidth);
  FLabelPanel->SetHeight(FLabelHeight);
}

TAlign TCounter::LAlign() const {
  return FLabelPanel->Align();
}

void TCounter::SetLAlignment(TAlignment Value) {
  FLabelPanel->SetAlignment(Value);
}

TAlignment TCounter::LAlignment() const {
  return FLabelPanel->Alignment();
}

void TCounter::SetLabelWidth(int Value) {
  FLabelWidth = Value;
  FLabelPanel->SetWidth(Value);
}

void TCounter::SetLabelHeight(int Value) {
  FLabelHeight = Value;
  FLabelPanel->SetHeight(Value);
}

void TCounter::FocusChanged() {
  FValuePanel->SetFocusShown(Widget()->hasFocus());
}

std::string TCounter::AccessibleValue() const {
  return FValuePanel ? FValuePanel->Caption() : std::string();
}

std::string TCounter::AccessibleText() const {
  return ActsAsButton() && CaptionShows() ? Caption() + " " + AccessibleValue() : AccessibleValue();
}

// A display's caption is a label beside its value. A button's one part is the label that says
// what it shows, caption and value: a screen reader speaks its first label with its name.
bool TCounter::AccessiblePart(const TControl* Part) const {
  return ActsAsButton() ? Part == FValuePanel : Part == FLabelPanel && CaptionShows();
}

QRect TCounter::AccessibleTextRect() const {
  if (ActsAsButton() || !FValuePanel)
    return TPanel::AccessibleTextRect();
  return QRect(FValuePanel->Left(), FValuePanel->Top(), FValuePanel->Width(),
               FValuePanel->Height());
}

void TCounter::SetValue(double X) {
  FValue = X;
  FValuePanel->SetCaption(FormatDesim(FDesim, FValue));
  AccessibleValueChanged();
  if (FIni->AutoSave())
    FIni->StoreValue();
  if (AfterChange) {
    double Copy = X;
    AfterChange(this, Copy);
  }
}

void TCounter::SetDesim(int Value) {
  FDesim = Value;
  SetValue(this->Value());
}

void TCounter::AddValue(double X) {
  SetValue(Value() + X);
}

double StoredCounterValue(const std::string& Text, int Desim) {
  try {
    if (const std::optional<double> Other = ValueInOtherConvention(Text, Desim))
      return *Other;
    return TextToFloat(Text);
  } catch (...) {
    return 0;
  }
}

void TCounter::SetAsString(const std::string& Text) {
  try {
    SetValue(FLoadingStored ? StoredCounterValue(Text, FDesim) : TextToFloat(Text));
  } catch (...) {
    SetValue(0);
  }
}

std::string TCounter::AsString() const {
  return FormatDesim(FDesim, Value());
}

double TCounter::Value() const {
  return FValue;
}

void TCounter::SetAsInteger(int Value) {
  if (!Loading())
    SetValue(Value);
}

int TCounter::AsInteger() const {
  const double V = std::trunc(Value());
  if (std::isnan(V))
    return 0;
  if (V >= double(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (V <= double(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(V);
}

void TCounter::PanelClick(TObject*) {
  if (OnClick())
    Click();
}

// The caption follows the name less a prefix: the one that separated the old caption from the
// old name, else the class's own name without its "T".
void TCounter::SetName(const std::string& NewName) {
  const std::string OldName = Name();
  TPanel::SetName(NewName);
  const std::string C = Caption();
  const std::string Prefix = ClassName().substr(1, 50);
  if (C.empty()) {
    SetCaption(NewName.size() > Prefix.size() ? NewName.substr(Prefix.size()) : "");
    return;
  }
  const size_t At = FindText(OldName, C);
  if (At != std::string::npos && At > 0 && At + C.size() == OldName.size() &&
      StartsText(OldName.substr(0, At), NewName)) {
    SetCaption(NewName.substr(At));
    return;
  }
  if (StartsText(Prefix, C))
    SetCaption(C.substr(Prefix.size()));
}

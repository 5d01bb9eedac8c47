#include "savepos.h"

#include "numtext.h"

const TClassInfo& TSavePos::StaticClassInfo() {
  static const TClassInfo Info(
      &TComponent::StaticClassInfo(),
      {StrProp<TSavePos>("AsString", &TSavePos::GetAsString, &TSavePos::SetAsString),
       {"Ini", TTypeKind::tkClass, {}, {}}});
  return Info;
}

TSavePos::TSavePos(TComponent* AOwner)
    : TComponent(AOwner), FIni(std::make_unique<TIniSave>(this)) {
  FIni->SetAutoSave(true);
  FIni->SetPropName("AsString");
  FIni->SetIniSection("Pos");
}

// Bounds this instance did not change are left to the instance that did. A failed write must not
// leave the destructor: it is shown after the fact, and the other components of the window still
// save their values.
TSavePos::~TSavePos() {
  try {
    FIni->SaveIfChanged();
  } catch (const std::exception& E) {
    ReportErrorLater(E.what());
  }
}

void TSavePos::Loaded() {
  TComponent::Loaded();
  FForm = nullptr;
  if (ComponentState() & csDesigning)
    return;
  FForm = dynamic_cast<TForm*>(Owner());
  if (!FForm)
    return;
  if (FIni->SaveName().empty())
    FIni->SetSaveName(FForm->Name());
  FHeldLeft = FForm->Left();
  FHeldTop = FForm->Top();
  FIni->LoadValue();
}

std::string TSavePos::GetAsString() const {
  if ((ComponentState() & csDesigning) || !FForm)
    return "";
  const bool Placed = Screen->CanPlaceWindows();
  return std::to_string(Placed ? FForm->Left() : FHeldLeft) + "," +
         std::to_string(Placed ? FForm->Top() : FHeldTop) + "," + std::to_string(FForm->Width()) +
         "," + std::to_string(FForm->Height());
}

void TSavePos::SetAsString(const std::string& Value) {
  if ((ComponentState() & csDesigning) || !FForm)
    return;
  std::string S = Value;
  // Where the compositor places the window, the place read is only kept, for the next start
  // on a desktop that can place it.
  if (!Screen->CanPlaceWindows()) {
    FHeldLeft = CutIntToken(S, ",", FHeldLeft);
    FHeldTop = CutIntToken(S, ",", FHeldTop);
    FForm->SetWidth(CutIntToken(S, ",", FForm->Width()));
    FForm->SetHeight(CutIntToken(S, ",", FForm->Height()));
    FForm->KeepOnScreen();
    return;
  }
  FForm->SetLeft(CutIntToken(S, ",", FForm->Left()));
  FForm->SetTop(CutIntToken(S, ",", FForm->Top()));
  FForm->SetWidth(CutIntToken(S, ",", FForm->Width()));
  FForm->SetHeight(CutIntToken(S, ",", FForm->Height()));
  if (FForm->Left() >= Screen->Width())
    FForm->SetLeft(0);
  if (FForm->Top() >= Screen->Height())
    FForm->SetTop(0);
  if (int64_t(FForm->Left()) + FForm->Width() < 1)
    FForm->SetLeft(0);
  if (int64_t(FForm->Top()) + FForm->Height() < 1)
    FForm->SetTop(0);
  // A stored size beyond the screen gave a window nobody could use, and cost gigabytes.
  FForm->KeepOnScreen();
}

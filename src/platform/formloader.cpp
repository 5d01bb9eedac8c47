/*
 * Marks the form and each added component csLoading and names it. Finish runs Loaded on the form,
 * then on the components in the order added, and applies the form's tab order.
 */
#include "formloader.h"

TFormLoader::TFormLoader(TForm* Root, const std::string& Name) : FRoot(Root) {
  Root->SetComponentState(csLoading);
  Root->SetName(Name);
}

void TFormLoader::Register(TComponent* C, const std::string& Name, TWinControl* Parent) {
  C->SetComponentState(csLoading);
  FLoading.push_back(C);
  C->SetName(Name);
  if (Parent) {
    auto* Control = dynamic_cast<TControl*>(C);
    if (!Control)
      throw Exception(Name + " is no control and cannot have a parent");
    Control->SetParent(Parent);
  }
}

// A failing Loaded is shown once the form is up, and the form goes on loading.
void TFormLoader::Finish() {
  auto Load = [](TComponent* C) {
    try {
      C->Loaded();
    } catch (const std::exception& E) {
      ReportErrorLater(E.what());
    } catch (...) {
      ReportErrorLater("Unknown error");
    }
    // Cleared even when Loaded failed, so no component stays csLoading.
    C->ClearComponentState(csLoading);
  };
  Load(FRoot);
  for (TComponent* C : FLoading)
    Load(C);
  FLoading.clear();
  QWidget* Previous = nullptr;
  FRoot->ApplyTabOrder(Previous);
}

/*
 * Looks up published properties, derives class names from run-time type information, and manages
 * component ownership. A component adds itself to its owner's list when constructed. The owner
 * frees what it owns last-first through Free, which runs the virtual BeforeDestruction on the
 * whole object (setting csDestroying) before delete. Each destructor removes the component from
 * its owner's list.
 */
#include "classes.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

TClassInfo::TClassInfo(const TClassInfo* Parent, std::vector<TPropInfo> Props)
    : FParent(Parent), FProps(std::move(Props)) {}

const TPropInfo* TClassInfo::FindProp(const std::string& Name) const {
  // Walks from this class up through FParent, so an entry a subclass declares under an ancestor's
  // property name is found first and shadows it.
  for (const TClassInfo* C = this; C; C = C->FParent)
    for (const TPropInfo& P : C->FProps)
      if (SameText(P.Name, Name))
        return &P;
  return nullptr;
}

std::string TPersistent::ClassName() const {
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as deleter; on a nonzero Status the
  // mangled name is used as it is.
  std::unique_ptr<char, decltype(&std::free)> Demangled(
      abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), &std::free);
  std::string Name = Status == 0 && Demangled ? Demangled.get() : Mangled;
  // A class declared in a namespace goes by its own name; a template keeps its arguments whole.
  const size_t Colons = Name.rfind("::", Name.find('<'));
  // The search for "::" ends at the first '<', or covers the whole name when there is none:
  // "app::TForm1" gives "TForm1", and "ns::TList<ns::TItem>" gives "TList<ns::TItem>".
  if (Colons != std::string::npos)
    Name.erase(0, Colons + 2);
  return Name;
}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo Info(nullptr, {});
  return Info;
}

const TClassInfo& TComponent::StaticClassInfo() {
  // "Tag" has no text accessors, so FindProp finds it but its GetStr and SetStr are empty.
  static const TClassInfo Info(
      &TPersistent::StaticClassInfo(),
      {StrProp<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
       {"Tag", TTypeKind::tkInteger, {}, {}}});
  return Info;
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner)
    FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // After Free this list is already empty; it matters only when a component is deleted directly.
  DestroyComponents();
  if (FOwner)
    FOwner->RemoveComponent(this);
}

void TComponent::Free(TComponent* C) {
  if (!C)
    return;
  C->BeforeDestruction();
  delete C;
}

void TComponent::BeforeDestruction() {
  FComponentState |= csDestroying;
  DestroyComponents();
}

// The last one first, as components are usually created in an order that later ones
// depend on earlier ones.
void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    // Popped before Free, so the child's destructor finds nothing to remove in this list while it
    // is being emptied.
    FComponents.pop_back();
    Free(C); // It still sees its owner, whose destructor has not run yet.
  }
}

void TComponent::RemoveComponent(TComponent* C) {
  auto It = std::find(FComponents.begin(), FComponents.end(), C);
  if (It != FComponents.end())
    FComponents.erase(It);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  // An empty name never matches, so any number of unnamed components can share one owner.
  if (AName.empty())
    return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName))
      return C;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName)
    return;
  if (FOwner) {
    TComponent* Other = FOwner->FindComponent(NewName);
    // SameText compares without letter case, so "Button1" and "BUTTON1" clash; the throw leaves
    // FName unchanged.
    if (Other && Other != this)
      throw Exception("A component named " + NewName + " already exists");
  }
  FName = NewName;
}

void TComponent::Loaded() {
  FComponentState &= ~csLoading;
}

#pragma once

#include "sysutils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent;

// Published properties: what a class declares, looked up by name at run time.
enum class TTypeKind { tkString, tkInteger, tkFloat, tkEnumeration, tkClass, tkMethod };

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::tkString;
  // Text access, present for text properties only.
  std::function<std::string(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const std::string&)> SetStr;
};

// The published properties that one class adds to those of its ancestors.
class TClassInfo {
public:
  TClassInfo(const TClassInfo* Parent, std::vector<TPropInfo> Props);
  const TClassInfo* Parent() const { return FParent; }
  // Searches this class, then its ancestors, comparing names without regard to letter case.
  const TPropInfo* FindProp(const std::string& Name) const;

private:
  const TClassInfo* FParent;
  std::vector<TPropInfo> FProps;
};

// Builds the text property entry of class C from a getter (returning the text or a reference
// to it) and a setter member.
template <class C, class R>
TPropInfo StrProp(std::string Name, R (C::*Get)() const, void (C::*Set)(const std::string&)) {
  return {std::move(Name), TTypeKind::tkString,
          [Get](const TPersistent& P) { return (static_cast<const C&>(P).*Get)(); },
          [Set](TPersistent& P, const std::string& V) { (static_cast<C&>(P).*Set)(V); }};
}

// Each class that publishes properties of its own declares these two with this macro and defines
// StaticClassInfo() in its source file; a class without any shares its parent's.
#define DECLARE_CLASS_INFO()                                                                       \
public:                                                                                            \
  static const TClassInfo& StaticClassInfo();                                                      \
  const TClassInfo& ClassInfo() const override {                                                   \
    return StaticClassInfo();                                                                      \
  }

class TPersistent : public TObject {
public:
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo();
  // The name of the object's own class, whatever it derives from: INI keys and captions are
  // taken from it, so it cannot be left to each class to declare.
  std::string ClassName() const;
};

enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,
  csDesigning = 1u << 1,
  csDestroying = 1u << 2,
};
using TComponentState = unsigned;

// A component belongs to at most one owner, which frees it. Free() runs BeforeDestruction
// on the whole object first, so an owner destroys what it owns while it is itself intact.
class TComponent : public TPersistent {
  DECLARE_CLASS_INFO()
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static void Free(TComponent* C);

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& NewName);
  TComponentState ComponentState() const { return FComponentState; }
  void SetComponentState(TComponentState Flags) { FComponentState |= Flags; }
  void ClearComponentState(TComponentState Flags) { FComponentState &= ~Flags; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  TComponent* FindComponent(const std::string& AName) const;

  // While its form is being built, a component's setters only store what they are given and
  // notify nobody; Loaded then brings the rest up to date, after the base Loaded has cleared
  // csLoading.
  bool Loading() const { return FComponentState & csLoading; }
  // Sent once every property of the component has been applied; clears csLoading.
  virtual void Loaded();

  int Tag = 0;

protected:
  virtual void BeforeDestruction();
  void DestroyComponents();

private:
  void RemoveComponent(TComponent* C);

  TComponent* FOwner;
  std::string FName;
  TComponentState FComponentState = 0;
  std::vector<TComponent*> FComponents;
};

struct TComponentDeleter {
  void operator()(TComponent* C) const { TComponent::Free(C); }
};
template <class T> using TOwnedPtr = std::unique_ptr<T, TComponentDeleter>;

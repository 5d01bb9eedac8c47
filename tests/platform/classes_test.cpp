/*
 * Tests the component base: case-blind property lookup through class information, text access to a
 * property, ownership and freeing order, unique names under one owner, the component state flags,
 * and the class name each object reports. TProbe declares class information with a string property
 * bound to its own getter and setter and an integer property with no accessors. TProbeChild
 * declares none, so every lookup from it must climb to TProbe's information and on to
 * TComponent's. TProbe's destructor writes to a shared log, which lets the ownership test see the
 * order of destruction and the owner each component still had.
 */
#include "classes.h"

#include <gtest/gtest.h>

namespace {

// Records what happens to it, for the ownership and property tests.
class TProbe : public TComponent {
  DECLARE_CLASS_INFO()
public:
  using TComponent::TComponent;
  // The owner's name is read at destruction time, so the log shows whether the owner was still
  // named when its owned components went.
  ~TProbe() override {
    if (Log)
      Log->push_back(Name() + " destroyed, owner " + (Owner() ? Owner()->Name() : "-"));
  }
  std::string Value() const { return FValue; }
  void SetValue(const std::string& V) { FValue = V; }
  std::vector<std::string>* Log = nullptr;

private:
  std::string FValue;
};

// Publishes nothing of its own, so declares no class information.
class TProbeChild : public TProbe {
public:
  using TProbe::TProbe;
};

} // namespace

const TClassInfo& TProbe::StaticClassInfo() {
  // TComponent's information is the parent, so a lookup that misses here goes on to find Name
  // there; Count has empty accessors, so it has no text access.
  static const TClassInfo Info(&TComponent::StaticClassInfo(),
                               {StrProp<TProbe>("AsString", &TProbe::Value, &TProbe::SetValue),
                                {"Count", TTypeKind::tkInteger, {}, {}}});
  return Info;
}

TEST(PropertyLookup, IgnoresCaseAndSearchesAncestors) {
  TProbeChild P(nullptr);
  const TClassInfo& Info = P.ClassInfo();

  struct Case {
    const char* Asked;
    const char* Found; // nullptr: no property
  } Cases[] = {{"AsString", "AsString"},
               {"asstring", "AsString"},
               {"ASSTRING", "AsString"},
               {"name", "Name"},
               {"Count", "Count"},
               {"AsStrin", nullptr},
               {"", nullptr},
               {"Value", nullptr}};
  // "Value" is a method, not a published property, and "AsStrin" is only a prefix, so both must
  // find nothing.
  for (const Case& C : Cases) {
    const TPropInfo* Prop = Info.FindProp(C.Asked);
    if (!C.Found) {
      EXPECT_EQ(Prop, nullptr) << C.Asked;
      continue;
    }
    ASSERT_NE(Prop, nullptr) << C.Asked;
    EXPECT_EQ(Prop->Name, C.Found) << C.Asked;
  }
}

TEST(PropertyLookup, TextAccessGoesThroughTheDeclaringClass) {
  TProbeChild P(nullptr);
  const TPropInfo* Prop = P.ClassInfo().FindProp("AsString");
  ASSERT_NE(Prop, nullptr);
  // The object is a TProbeChild, but the accessors used are TProbe's, which are found through the
  // ancestor's information.
  Prop->SetStr(P, "12.5");
  EXPECT_EQ(P.Value(), "12.5");
  EXPECT_EQ(Prop->GetStr(P), "12.5");
  const TPropInfo* Count = P.ClassInfo().FindProp("Count");
  ASSERT_NE(Count, nullptr);
  EXPECT_NE(Count->Kind, TTypeKind::tkString);
  EXPECT_FALSE(Count->GetStr);
}

TEST(Ownership, OwnerFreesOwnedLastFirstWhileItIsStillNamed) {
  std::vector<std::string> Log;
  auto* Owner = new TProbe(nullptr);
  Owner->SetName("Form1");
  Owner->Log = &Log;
  for (const char* N : {"A", "B", "C"}) {
    auto* C = new TProbe(Owner);
    C->SetName(N);
    C->Log = &Log;
  }
  EXPECT_EQ(Owner->ComponentCount(), 3);
  // The expected log lists C, B and A before Form1, so the owned components must be destroyed,
  // newest first, before the owner's own destructor runs.
  TComponent::Free(Owner);
  EXPECT_EQ(Log,
            (std::vector<std::string>{"C destroyed, owner Form1", "B destroyed, owner Form1",
                                      "A destroyed, owner Form1", "Form1 destroyed, owner -"}));
}

TEST(Ownership, FreeingOwnedComponentLeavesOwnersList) {
  TProbe Owner(nullptr);
  auto* A = new TProbe(&Owner);
  auto* B = new TProbe(&Owner);
  // Freeing A takes it off its owner's list, so the owner neither frees it again nor counts it; B
  // moves to index 0.
  TComponent::Free(A);
  ASSERT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(Owner.Components(0), B);
}

TEST(Ownership, DuplicateNameUnderOneOwnerIsRefused) {
  TProbe Owner(nullptr);
  auto* A = new TProbe(&Owner);
  auto* B = new TProbe(&Owner);
  A->SetName("Edit1");
  // The clash is found without regard to case, and the refused name is not kept.
  EXPECT_THROW(B->SetName("EDIT1"), Exception);
  EXPECT_EQ(B->Name(), "");
  EXPECT_EQ(Owner.FindComponent("edit1"), A);
}

TEST(ComponentState, LoadedClearsLoading) {
  TProbe P(nullptr);
  // Loaded clears only csLoading; csDesigning stays.
  P.SetComponentState(csLoading | csDesigning);
  P.Loaded();
  EXPECT_EQ(P.ComponentState(), csDesigning);
}

// INI keys and captions are cut from the class name, so every class must report its own, also
// one that declares nothing and one that lives in a namespace.
TEST(ClassName, IsTheObjectsOwnClass) {
  TProbe P(nullptr);
  TProbeChild C(nullptr);
  TComponent Plain(nullptr);
  const TPersistent& AsBase = C;
  EXPECT_EQ(P.ClassName(), "TProbe");
  EXPECT_EQ(C.ClassName(), "TProbeChild");
  EXPECT_EQ(AsBase.ClassName(), "TProbeChild");
  EXPECT_EQ(Plain.ClassName(), "TComponent");
}

namespace probes {
template <class T> class TBox : public TComponent {
public:
  using TComponent::TComponent;
};
} // namespace probes

TEST(ClassName, ATemplateKeepsItsArgumentsWhole) {
  probes::TBox<probes::TBox<int>> B(nullptr);
  // The namespace of the argument is kept, along with the space between the closing brackets.
  EXPECT_EQ(B.ClassName(), "TBox<probes::TBox<int> >");
}

TEST(ComponentState, LoadingIsTheLoadingFlag) {
  TProbe P(nullptr);
  EXPECT_FALSE(P.Loading());
  P.SetComponentState(csLoading);
  EXPECT_TRUE(P.Loading());
  P.Loaded();
  EXPECT_FALSE(P.Loading());
}

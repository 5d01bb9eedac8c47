#include "accessible_listener.h"
#include "extctrls.h"
#include "platform_fixture.h"
#include "qtstr.h"
#include "stdctrls.h"

#include <QAccessible>
#include <QAccessibleInterface>

namespace {

struct AccessibleTest : PlatformTest {
  void SetUp() override {
    PlatformTest::SetUp();
    Form->Show();
  }
  template <class T> T* Add(const std::string& Caption) {
    auto* C = new T(Form);
    C->SetParent(Form);
    C->SetCaption(Caption);
    return C;
  }
};

QString Read(TControl* C, QAccessible::Text T) {
  return AccessibleListener::Read(C->Widget(), T);
}

QAccessible::Role Role(TControl* C) {
  return QAccessible::queryAccessibleInterface(C->Widget())->role();
}

} // namespace

TEST_F(AccessibleTest, ShownTextsAreValuesUnderNamesThatSayWhatTheyAre) {
  auto* L = Add<TLabel>("    1A2B");
  L->SetAccessibleName("Raw count, hexadecimal");
  auto* P = Add<TPanel>("1,234.50");
  P->SetAccessibleName("Counter 1 reading");
  auto* R = Add<TRadioButton>("100,000.000000");
  R->SetAccessibleName("Over the upper limit");
  auto* Unnamed = Add<TLabel>("&Phys && more");
  struct Case {
    TControl* Control;
    QAccessible::Role Role;
    const char *Name, *Value;
  } Cases[] = {
      {L, QAccessible::StaticText, "Raw count, hexadecimal", "    1A2B"},
      {P, QAccessible::StaticText, "Counter 1 reading", "1,234.50"},
      {R, QAccessible::RadioButton, "Over the upper limit", "100,000.000000"},
      {Unnamed, QAccessible::StaticText, "Phys & more", "&Phys && more"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Role(C.Control), C.Role) << C.Name;
    EXPECT_EQ(Read(C.Control, QAccessible::Name), C.Name);
    EXPECT_EQ(Read(C.Control, QAccessible::Value), C.Value) << C.Name;
  }
  R->SetChecked(true);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(R->Widget())->state().checked);
}

TEST_F(AccessibleTest, ButtonsAndCheckBoxesAreNamedByTheirCaptionsWithoutTheAmpersand) {
  auto* B = Add<TButton>("Create &Driver");
  auto* C = Add<TCheckBox>("&Update");
  auto* E = Add<TEdit>("");
  E->SetText("12+3");
  E->SetAccessibleName("Keypad display");
  EXPECT_EQ(Read(B, QAccessible::Name), "Create Driver");
  EXPECT_EQ(Role(B), QAccessible::Button);
  EXPECT_EQ(Read(C, QAccessible::Name), "Update");
  EXPECT_EQ(Role(C), QAccessible::CheckBox);
  EXPECT_EQ(Read(E, QAccessible::Name), "Keypad display");
  EXPECT_EQ(Read(E, QAccessible::Value), "12+3");
}

TEST_F(AccessibleTest, AChangeOfTheShownTextIsAnnouncedAndReadAfresh) {
  auto* L = Add<TLabel>("0");
  auto* P = Add<TPanel>("0");
  AccessibleListener Listener;
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(L->Widget());
  const std::vector<QString> Texts = {"FFFFFF38", "       0", ""};
  for (const QString& Text : Texts) {
    L->SetCaption(FromQString(Text));
    P->SetCaption(FromQString(Text));
    EXPECT_EQ(I->text(QAccessible::Value), Text);
  }
  EXPECT_EQ(Listener.ValuesOf(L->Widget()), Texts);
  EXPECT_EQ(Listener.ValuesOf(P->Widget()), Texts);
}

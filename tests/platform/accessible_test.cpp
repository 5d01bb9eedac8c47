#include "accessible_listener.h"
#include "extctrls.h"
#include "platform_fixture.h"
#include "qtstr.h"
#include "stdctrls.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <utility>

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

// Values are read-only text that a screen reader reads through the Text interface, under a name
// that says what they are.
TEST_F(AccessibleTest, ShownTextsAreReadOnlyTextUnderNamesThatSayWhatTheyAre) {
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
    bool Text;
  } Cases[] = {
      {L, QAccessible::EditableText, "Raw count, hexadecimal", "    1A2B", true},
      {P, QAccessible::EditableText, "Counter 1 reading", "1,234.50", true},
      {R, QAccessible::RadioButton, "Over the upper limit", "100,000.000000", false},
      {Unnamed, QAccessible::EditableText, "Phys & more", "&Phys && more", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QAccessibleInterface* I = QAccessible::queryAccessibleInterface(C.Control->Widget());
    EXPECT_EQ(I->role(), C.Role);
    EXPECT_EQ(I->text(QAccessible::Name), C.Name);
    EXPECT_EQ(I->text(QAccessible::Value), C.Value);
    ASSERT_EQ(I->textInterface() != nullptr, C.Text);
    if (C.Text) {
      EXPECT_TRUE(I->state().readOnly);
      EXPECT_EQ(I->textInterface()->text(0, -1), C.Value);
      EXPECT_EQ(I->textInterface()->characterCount(), int(strlen(C.Value)));
    }
  }
  R->SetChecked(true);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(R->Widget())->state().checked);
}

// An edit is read whole: its text comes in one run of attributes at any offset (Qt's line edit
// gave runs of no length, along which a screen reader split the keypad's display and dropped its
// last character). A read-only edit is a display whose selection marks for the eye what the next
// key replaces: it tells assistive technology no selection.
TEST_F(AccessibleTest, AnEditIsReadWholeAndAReadOnlyOneTellsNoSelection) {
  auto* E = new TEdit(Form);
  E->SetParent(Form);
  E->SetBounds(10, 10, 150, 24);
  E->SetAccessibleName("Keypad display");
  E->SetText("0.071439");
  E->SetSelStart(0);
  E->SetSelLength(50);
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(E->Widget());
  QAccessibleTextInterface* T = I->textInterface();
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(I->role(), QAccessible::EditableText);
  EXPECT_EQ(I->text(QAccessible::Name), "Keypad display");
  EXPECT_EQ(T->text(0, T->characterCount()), "0.071439");
  for (int Offset : {0, 3, 7, 8}) {
    int Start = -1, End = -1;
    T->attributes(Offset, &Start, &End);
    EXPECT_EQ(Start, 0) << Offset;
    EXPECT_EQ(End, 8) << Offset;
  }
  EXPECT_FALSE(I->state().readOnly);
  ASSERT_EQ(T->selectionCount(), 1);
  int Start = -1, End = -1;
  T->selection(0, &Start, &End);
  EXPECT_EQ(std::make_pair(Start, End), std::make_pair(0, 8));

  E->SetReadOnly(true);
  EXPECT_TRUE(I->state().readOnly);
  EXPECT_EQ(T->selectionCount(), 0);
  EXPECT_EQ(T->text(0, -1), "0.071439");
  // Where a point lies, and back: a screen reader's review finds the characters where they show.
  const QRect First = T->characterRect(0), Last = T->characterRect(7);
  EXPECT_LT(First.left(), Last.left());
  EXPECT_EQ(T->offsetAtPoint(Last.center()), 7);
}

// Windows are frames and modal ones dialogs; a panel that holds controls is their container, not
// a label; a label that acts on a click is a button.
TEST_F(AccessibleTest, WindowsContainersAndClickableLabelsHaveRolesOfTheirOwn) {
  auto* Holder = Add<TPanel>("");
  auto* Inner = new TLabel(Form);
  Inner->SetParent(Holder);
  auto* Back = Add<TLabel>("=>");
  Back->SetAccessibleName("Back to the starting value");
  Back->SetOnClick([](TObject*) {});
  EXPECT_EQ(Role(Holder), QAccessible::Pane);
  EXPECT_EQ(Read(Holder, QAccessible::Name), "");
  EXPECT_EQ(Role(Back), QAccessible::Button);
  EXPECT_EQ(Role(Form), QAccessible::Window);
  auto* Dialog = new TForm(&App);
  Dialog->SetCaption("Input");
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(Role(Dialog), QAccessible::Dialog);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(Dialog->Widget())->state().modal);
    EXPECT_EQ(Read(Dialog, QAccessible::Name), "Input");
    Dialog->Close();
  });
  Dialog->ShowModal();
}

// Press does what a click does, after the caller has its answer: a click may open a modal window.
TEST_F(AccessibleTest, PressActsAsAClickOnceTheCallerHasItsAnswer) {
  auto* Clickable = Add<TPanel>("0.071439");
  auto* Pressable = Add<TRadioButton>("Over");
  auto* Plain = Add<TPanel>("5.00");
  int Clicks = 0, Presses = 0;
  Clickable->SetOnClick([&](TObject*) { ++Clicks; });
  Pressable->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState, int, int) {
    EXPECT_EQ(B, mbLeft);
    ++Presses;
  };
  auto Actions = [](TControl* C) {
    return QAccessible::queryAccessibleInterface(C->Widget())->actionInterface();
  };
  EXPECT_FALSE(Actions(Plain)->actionNames().contains(QAccessibleActionInterface::pressAction()));
  for (TControl* C : {static_cast<TControl*>(Clickable), static_cast<TControl*>(Pressable)}) {
    ASSERT_TRUE(Actions(C)->actionNames().contains(QAccessibleActionInterface::pressAction()));
    Actions(C)->doAction(QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(Clicks + Presses, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Clicks == 1 && Presses == 1; }));
  // A radio button is checked first, as by a click, then runs its OnClick.
  EXPECT_TRUE(Pressable->Checked());
  auto* Choice = Add<TRadioButton>("30 s");
  bool CheckedWhenClicked = false;
  Choice->SetOnClick([&](TObject*) { CheckedWhenClicked = Choice->Checked(); });
  Actions(Choice)->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return CheckedWhenClicked; }));
}

TEST_F(AccessibleTest, ADescriptionIsTheOneGivenElseTheHint) {
  auto* Param = Add<TPanel>("0.071439");
  Param->SetHint("= OldFactor * ( Measured / Counter )");
  auto* Marker = Add<TRadioButton>("100,000.000000");
  Marker->SetAccessibleDescription("Loads the upper limit, 100,000.000000");
  EXPECT_EQ(Read(Param, QAccessible::Description), "= OldFactor * ( Measured / Counter )");
  EXPECT_EQ(Read(Marker, QAccessible::Description), "Loads the upper limit, 100,000.000000");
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

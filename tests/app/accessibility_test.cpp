// The window and the keypad as assistive technology reads them, on the simulated card's library
// while its axis moves.
#include "accessible_listener.h"
#include "countert.h"
#include "keypad_driver.h"
#include "settings_fixture.h"
#include "zelkio.h"

#include <QTest>
#include <cstdlib>
#include <set>

namespace {

struct AccessibilityTest : SettingsTest {
  static void SetUpTestSuite() {
    // Fast enough that every raw-count tick of a stroke passes the jump mark.
    ::setenv("ZELKDRV_DEVICE", "sim", 1);
    ::setenv("ZELKDRV_RATE", "100000", 1);
    ::setenv("ZELKDRV_START_RAW", "2147400000", 1);
    ASSERT_EQ(LoadDriverLibrary(SIM_LIBRARY), "");
  }
  void SetUp() override {
    SettingsTest::SetUp();
    Put("app_accessibility_test.ini", ""); // in the current folder, so that it is the one used
    App->CreateForm(FormCounterTest);
    F = FormCounterTest;
    F->Show();
    ASSERT_TRUE(F->DriverCreated()) << "the simulated card did not start";
    QTest::mouseClick(F->CBUpdate->Widget(), Qt::LeftButton);
    ASSERT_TRUE(F->CBUpdate->Checked());
  }
  void TearDown() override {
    App.reset();
    FormCounterTest = nullptr;
    SettingsTest::TearDown();
  }

  // Waits until Control has announced at least Count different values.
  static bool Announces(TControl* Control, size_t Count) {
    return QTest::qWaitFor(
        [&] {
          const std::vector<QString> V = AccessibleListener::ValuesOf(Control->Widget());
          return std::set<QString>(V.begin(), V.end()).size() >= Count;
        },
        10000);
  }

  TFormCounterTest* F = nullptr;
};

struct Shown {
  TControl* Control;
  const char* Name;
  std::string Text;
};

// Name and value as assistive technology reads them, against what the control shows now.
void ExpectRead(const Shown& S) {
  SCOPED_TRACE(S.Name);
  EXPECT_EQ(AccessibleListener::Read(S.Control->Widget(), QAccessible::Name), S.Name);
  EXPECT_EQ(AccessibleListener::Read(S.Control->Widget(), QAccessible::Value),
            QString::fromLatin1(S.Text));
}

} // namespace

TEST_F(AccessibilityTest, EveryValueOfTheWindowIsReadAndAnnouncedAsItChanges) {
  AccessibleListener Listener;
  std::vector<TControl*> Moving = {
      F->Counter1, F->Counter1Speed, F->CountPhys, F->CounterPhys, F->L1, F->l2, F->l3};
  for (TControl* C : Moving)
    EXPECT_TRUE(Announces(C, 2)) << C->Name() << " announced no change";

  // Read between two ticks, so that what is read is what is shown.
  QTest::qWait(0);
  const std::vector<Shown> Values = {
      {F->Counter1, "Counter 1 reading", F->Counter1->ValuePanel()->Caption()},
      {F->Counter1Speed, "Counter 1 speed", F->Counter1Speed->ValuePanel()->Caption()},
      {F->kParamMult, "Multiplier", "0.071439"},
      {F->CountPhys, "Raw count, hexadecimal", F->CountPhys->Caption()},
      {F->CounterPhys, "Raw count", F->CounterPhys->ValuePanel()->Caption()},
      {F->L1, "Raw count before the last jump", F->L1->Caption()},
      {F->l2, "Raw count after the last jump", F->l2->Caption()},
      {F->l3, "Size of the last jump", F->l3->Caption()},
  };
  for (const Shown& S : Values)
    ExpectRead(S);
  // The last value announced is the one shown.
  for (TControl* C : Moving)
    EXPECT_EQ(Listener.ValuesOf(C->Widget()).back(),
              AccessibleListener::Read(C->Widget(), QAccessible::Value))
        << C->Name();

  const std::pair<TControl*, const char*> Captioned[] = {
      {F->ButtonClose, "Close"}, {F->ButtonClear, "Clear"},
      {F->ButtonReset, "Reset"}, {F->ButtonCreateDriver, "Create Driver"},
      {F->CBUpdate, "Update"},   {F->CBSwapEncoder, "Swap"},
  };
  for (const auto& [Control, Name] : Captioned)
    EXPECT_EQ(AccessibleListener::Read(Control->Widget(), QAccessible::Name), Name);
}

TEST_F(AccessibilityTest, TheKeypadIsReadWhileTheWindowBehindItGoesOn) {
  AccessibleListener Listener;
  bool Answered = false;
  WhenKeypadShows([&](TFormNumerot* K) {
    ExpectRead({K->LabelPrompt, "Question", K->LabelPrompt->Caption()});
    EXPECT_FALSE(K->LabelPrompt->Caption().empty());
    ExpectRead({K->CounterOrig, "Starting value", "0.071439"});
    ExpectRead({K->EditLuku, "Keypad display", "0.071439"});
    EXPECT_EQ(AccessibleListener::Read(K->LabelTo->Widget(), QAccessible::Name),
              "Back to the starting value");

    // A product over the upper limit: the display line and the marker with the limit.
    TypeChars(K, "*2000000");
    ExpectRead({K->EditLuku, "Keypad display", K->EditLuku->Text()});
    EXPECT_NE(K->EditLuku->Text().find("2000000"), std::string::npos);
    EXPECT_EQ(Listener.ValuesOf(K->EditLuku->Widget()).back(),
              QString::fromLatin1(K->EditLuku->Text()));
    ASSERT_TRUE(K->ErrorOver->Widget()->isVisible());
    ExpectRead({K->ErrorOver, "Over the upper limit", "100,000.000000"});
    EXPECT_FALSE(K->ErrorUnder->Widget()->isVisible());
    EXPECT_EQ(AccessibleListener::Read(K->ErrorUnder->Widget(), QAccessible::Name),
              "Under the lower limit");

    // The window's reading goes on being announced behind the keypad.
    const size_t Before = Listener.ValuesOf(F->Counter1->Widget()).size();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Listener.ValuesOf(F->Counter1->Widget()).size() > Before + 1; }, 10000));
    // Back to the starting value, doubled and taken.
    PressKey(K, Qt::Key_Delete);
    TypeChars(K, "*2");
    PressKey(K, Qt::Key_Return);
    Answered = true;
  });
  QTest::mouseClick(F->kParamMult->ValuePanel()->Widget(), Qt::LeftButton);
  EXPECT_TRUE(Answered);
  EXPECT_EQ(F->kParamMult->Value(), 0.142878);
  ExpectRead({F->kParamMult, "Multiplier", "0.142878"});
  // A button: its text, which a change announces, is its caption and its value.
  EXPECT_EQ(Listener.ValuesOf(F->kParamMult->Widget()).back(), "Multiplier 0.142878");
}

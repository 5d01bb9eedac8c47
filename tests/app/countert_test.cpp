/*
 * Tests the counter-test window against a fake driver that records every call with its arguments.
 * The areas covered are the card's start-up sequence, the display timers, the raw-count jump marks
 * and their log, the keypad and dialog flows, what the INI file holds after start and shut-down,
 * the layout, and keyboard access. Each test gets its window from Start, which writes the INI text
 * before the form is created, so the form reads that text as it starts. The recorded calls pass
 * through Sequence, which folds runs of readings, and are then compared with lists such as
 * StartSequence.
 */
#include "controlwidget.h"
#include "countert.h"
#include "fakedrv.h"
#include "formkeys.h"
#include "keypad_driver.h"
#include "msgbox_driver.h"
#include "separators.h"
#include "settings_fixture.h"
#include "watch.h"
#include "zelkio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

namespace {

// The default INI file of the test program, made in the current folder so that it is used.
const char* const Ini = "app_test.ini";

// A driver call with its arguments, for comparing sequences.
struct Sent {
  // Name of the driver function as the fake driver recorded it.
  std::string Name;
  // Arguments in call order, all held as doubles so that integer and real arguments compare alike.
  std::vector<double> Args;
  // The defaulted equality compares Name, then Args element by element, which is what lets
  // EXPECT_EQ compare whole vectors of Sent.
  bool operator==(const Sent&) const = default;
};

// Lets gtest print a mismatching call as Name(a, b), so a failed sequence comparison shows
// readable calls.
std::ostream& operator<<(std::ostream& Out, const Sent& S) {
  Out << S.Name << "(";
  // Only arguments after the first get a leading ", "; with no arguments the output is just
  // "Name()".
  for (size_t I = 0; I < S.Args.size(); ++I)
    Out << (I ? ", " : "") << S.Args[I];
  return Out << ")";
}

// The calls so far, with the 21 readings of a save or a restore of the relative counters each
// folded into one line: "Save" or "Restore" cannot be told apart by the driver, so "Read21".
std::vector<Sent> Sequence() {
  std::vector<Sent> Out;
  const auto& Calls = fakedrv::Calls();
  for (size_t I = 0; I < Calls.size(); ++I) {
    // A run is folded only when this call and the next 20 are all ReadCounter; the I + 21 bound
    // keeps all_of inside the list. For example, 25 ReadCounter calls in a row become one Read21
    // entry followed by 4 plain ReadCounter entries.
    if (Calls[I].Name == "ReadCounter" && I + 21 <= Calls.size() &&
        std::all_of(Calls.begin() + long(I), Calls.begin() + long(I) + 21,
                    [](const fakedrv::Call& C) { return C.Name == "ReadCounter"; })) {
      Out.push_back({"Read21", {}});
      I += 20;
      continue;
    }
    // Dropped only here, outside the run check, so the timing of the raw-count timer does not
    // change the expected lists.
    if (Calls[I].Name == "ReadCounterPhysValue") // the raw-count timer may tick in between
      continue;
    Out.push_back({Calls[I].Name, Calls[I].Args});
  }
  return Out;
}

// Has the same empty Args as the entries Sequence folds, so it compares equal to them.
const Sent Read21{"Read21", {}};

// What StartDriver sends after IsCardOK, with the Swap box checked or not and a multiplier.
std::vector<Sent> StartSequence(bool Swap, double Mult) {
  // A checked Swap box sends -1 and an unchecked or grayed box sends 0. Counter 1 and its speed
  // both get Mult, while counter 2's multiplier is always 0.0001. The CreateDriver and IsCardOK
  // calls come before the first folded run.
  return {{"CreateDriver", {0}},
          {"IsCardOK", {}},
          Read21,
          {"SetCounterDirectionInverse", {1, Swap ? -1.0 : 0.0}},
          Read21,
          Read21,
          {"SetCounterMultiplier", {1, Mult}},
          {"SetCntSpeedMultiplier", {1, Mult}},
          {"SetCounterMultiplier", {2, 0.0001}},
          {"EnableCounter", {1, -1}},
          {"EnableCounter", {2, -1}},
          {"SetCounter", {2, 0}},
          {"SetCounter", {1, 0}},
          Read21};
}

// Each test starts from a fresh fake driver, zeroed relative counters, a 1024x768 screen and
// default format settings, all of which would otherwise carry over from the previous test.
struct WindowTest : SettingsTest {
  void SetUp() override {
    SettingsTest::SetUp();
    // Copied here and put back in TearDown, because some cases change the decimal and thousand
    // separators.
    Saved = FormatSettings();
    FormatSettings() = TFormatSettings{};
    fakedrv::Reset();
    // These relative-counter arrays are globals and would keep the previous test's values.
    std::fill(std::begin(RelCounterBase), std::end(RelCounterBase), 0.0);
    std::fill(std::begin(RelCounterSaved), std::end(RelCounterSaved), 0.0);
    Screen->SetSize(1024, 768);
    // Every confirmation is recorded and checked to be a warning with OK and Cancel. It is
    // answered with Answer, so a test sets mrCancel before clicking to refuse.
    App->MessageDlgHook = [this](const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons B) {
      Dialogs.push_back(Msg);
      EXPECT_EQ(Type, mtWarning);
      EXPECT_EQ(B, mbOKCancel);
      return Answer;
    };
  }
  void TearDown() override {
    // The application, and with it the window's shut-down saves, goes first, while the test's
    // screen size and format settings are still in force.
    App.reset();
    // Cleared because the form it points to went with App.
    FormCounterTest = nullptr;
    Screen->ResetSize();
    FormatSettings() = Saved;
    SettingsTest::TearDown();
  }
  // The program's start, up to the window being shown; with the INI text given.
  TFormCounterTest* Start(const std::string& Stored = "") {
    // Written before CreateForm so that the form reads this text as it is created.
    Put(Ini, Stored);
    App->CreateForm(FormCounterTest);
    FormCounterTest->Show();
    return FormCounterTest;
  }
  int Answer = mrOk;
  std::vector<std::string> Dialogs;
  TFormatSettings Saved;
};

} // namespace

TEST_F(WindowTest, StartsTheDriverAndSetsUpBothCounters) {
  TFormCounterTest* F = Start();
  EXPECT_EQ(Sequence(), StartSequence(true, 0.071439));
  // 84 raw calls are exactly the four folded runs of 21, so nothing was left unfolded.
  EXPECT_EQ(fakedrv::Count("ReadCounter"), 84);
  EXPECT_TRUE(F->DriverCreated());
  EXPECT_FALSE(F->ButtonCreateDriver->Visible());
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(F->kParamMult->Value(), 0.071439);
  EXPECT_TRUE(F->Timer1->Enabled());
  EXPECT_TRUE(F->Timer2->Enabled());
  // The display timer runs at 500 ms and the raw-count timer at 300 ms.
  EXPECT_EQ(F->Timer1->Interval(), 500);
  EXPECT_EQ(F->Timer2->Interval(), 300);
}

TEST_F(WindowTest, WithoutACardTheWindowOpensWithCreateDriverAndEachRetryCallsCreateDriver) {
  fakedrv::SetCardOK(false);
  TFormCounterTest* F = Start();
  // The failed start reports through the error hook and sends only the two probing calls.
  EXPECT_EQ(Errors, std::vector<std::string>{"IO-card not loaded!"});
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"CreateDriver", {0}}, {"IsCardOK", {}}}));
  EXPECT_TRUE(F->Widget()->isVisible());
  EXPECT_TRUE(F->ButtonCreateDriver->Widget()->isVisible());
  EXPECT_FALSE(F->DriverCreated());

  for (int Try = 1; Try <= 2; ++Try) {
    fakedrv::ClearCalls();
    QTest::mouseClick(F->ButtonCreateDriver->Widget(), Qt::LeftButton);
    // One more error per retry: the one from start plus one per click, so 2 and then 3.
    EXPECT_EQ(Errors.size(), size_t(Try + 1));
    EXPECT_EQ(Sequence(), (std::vector<Sent>{{"CreateDriver", {0}}, {"IsCardOK", {}}}));
  }
  fakedrv::SetCardOK(true);
  fakedrv::ClearCalls();
  QTest::mouseClick(F->ButtonCreateDriver->Widget(), Qt::LeftButton);
  EXPECT_EQ(Sequence(), StartSequence(true, 0.071439));
  EXPECT_FALSE(F->ButtonCreateDriver->Widget()->isVisible());
  // Started once, the driver is not started again.
  fakedrv::ClearCalls();
  // Once the driver has started, a later StartDriver sends nothing.
  F->StartDriver();
  EXPECT_TRUE(fakedrv::Calls().empty());
}

TEST_F(WindowTest, RawCountStillShowsWithoutACard) {
  fakedrv::SetCardOK(false);
  fakedrv::SetPhysValue(1, 6699);
  TFormCounterTest* F = Start();
  const int Before = fakedrv::Count("ReadCounterPhysValue");
  EXPECT_TRUE(QTest::qWaitFor([&] { return fakedrv::Count("ReadCounterPhysValue") > Before; }));
  // 6699 is shown as hexadecimal right-aligned in 8 characters and as a decimal with a thousands
  // separator, although no card is present.
  EXPECT_EQ(F->CountPhys->Caption(), "    1A2B");
  EXPECT_EQ(F->CounterPhys->Value(), 6699);
  EXPECT_EQ(F->CounterPhys->ValuePanel()->Caption(), "6,699");
}

TEST_F(WindowTest, StoredSwapThatDiffersIsAppliedBeforeTheDriverIsCreated) {
  struct Case {
    const char* Stored;
    TCheckBoxState State;
    bool Inverted;
  } Cases[] = {{"0", cbUnchecked, false}, {"2", cbGrayed, false}};
  for (const Case& C : Cases) {
    fakedrv::Reset();
    TFormCounterTest* F =
        Start(std::string("[FormCounterTest-Params]\r\nCBSwapEncoder=") + C.Stored + "\r\n");
    std::vector<Sent> Want = {Read21, {"SetCounterDirectionInverse", {1, 0}}, Read21};
    for (const Sent& S : StartSequence(C.Inverted, 0.071439))
      Want.push_back(S);
    EXPECT_EQ(Sequence(), Want) << C.Stored;
    EXPECT_EQ(F->CBSwapEncoder->State(), C.State);
    // A grayed "2" is written back as "2", not normalised.
    EXPECT_EQ(Get(Ini), std::string("[FormCounterTest-Params]\r\nCBSwapEncoder=") + C.Stored +
                            "\r\n"); // written back as it was read
    // A new application is needed per case, and its error hook must be set again because a new
    // TApplication has none.
    App.reset();
    App = std::make_unique<TApplication>();
    App->ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
  }
}

// The watch from a terminal drives the card as the window does, with the settings the window
// reads, and writes nothing.
TEST_F(WindowTest, TheWatchStartsTheCardAsTheWindowDoesWithItsStoredSettings) {
  // Calls before CreateDriver are cut off, because the window may send a bracketed direction
  // change first, as the previous test shows, and the watch's sequence has nothing to match it.
  const auto FromCreate = [] {
    std::vector<Sent> S = Sequence();
    const auto At =
        std::find_if(S.begin(), S.end(), [](const Sent& C) { return C.Name == "CreateDriver"; });
    return std::vector<Sent>(At, S.end());
  };
  struct Case {
    std::string Stored;
    char Decimal;
  } Cases[] = {
      {"", '.'},
      {"[FormCounterTest-Params]\r\nMult=0.500000\r\nCBSwapEncoder=0\r\n", '.'},
      {"[FormCounterTest-Params]\r\nMult=0,500000\r\n", '.'}, // written under ',' settings
      {"[FormCounterTest-Params]\r\nMult=1.234,500000\r\n", ','},
      {"[FormCounterTest-Params]\r\nMult=0.000000\r\nCBSwapEncoder=1\r\n", '.'},
      {"[FormCounterTest-Params]\r\nMult=abc\r\nCBSwapEncoder=2\r\n", '.'},
      {"[FormCounterTest-Params]\r\nMult=\r\nCBSwapEncoder=x\r\n", '.'},
      {"[FormCounterTest-Params]\r\nMult=-3e2\r\nCBSwapEncoder=$1\r\n", '.'},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Stored);
    FormatSettings().DecimalSeparator = C.Decimal;
    // The thousand separator is always the other of '.' and ',', so that the two never coincide.
    FormatSettings().ThousandSeparator = C.Decimal == ',' ? '.' : ',';
    fakedrv::Reset();
    TFormCounterTest* F = Start(C.Stored);
    const std::vector<Sent> Window = FromCreate();
    // Taken before the application is destroyed along with the window.
    const double Shown = F->kParamMult->Value();
    App.reset();
    App = std::make_unique<TApplication>();
    App->ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };

    // The same text is put back so the watch reads what the window read, and the fake driver's
    // calls start empty again.
    Put(Ini, C.Stored);
    fakedrv::Reset();
    const TCounterSettings Settings = StoredCounterSettings(IniFilePath(""));
    // The first argument is false; the text callback ignores its text and the other callback
    // always returns 0.
    TWatch W(
        false, [](const std::string&) {}, [] { return int64_t(0); });
    W.Start(Settings);
    EXPECT_EQ(FromCreate(), Window);
    // A stored zero is compared as ZeroMultiplierStandIn, the value the window showed for it, and
    // any other value is compared as stored.
    EXPECT_EQ(Settings.Multiplier == 0 ? ZeroMultiplierStandIn : Settings.Multiplier, Shown);
    // Neither the window nor the watch has changed the file.
    EXPECT_EQ(Get(Ini), C.Stored);
  }
}

TEST_F(WindowTest, UpdateBoxIsUncheckedAfterEveryStartAndWhileNoDriverRuns) {
  for (const char* Stored : {"1", "2"}) {
    TFormCounterTest* F =
        Start(std::string("[FormCounterTest-Params]\r\nCBUpdate=") + Stored + "\r\n");
    // A stored "1" or "2" is both overridden at start, and "0" is written back at once.
    EXPECT_EQ(F->CBUpdate->State(), cbUnchecked) << Stored;
    EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCBUpdate=0\r\n");
    App.reset();
    App = std::make_unique<TApplication>();
    App->ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
  }

  fakedrv::SetCardOK(false);
  TFormCounterTest* F = Start();
  // Without a driver, a click does not check the box and the file still says 0.
  QTest::mouseClick(F->CBUpdate->Widget(), Qt::LeftButton);
  EXPECT_FALSE(F->CBUpdate->Checked());
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCBUpdate=0\r\n");
  // With the driver started the box is free.
  fakedrv::SetCardOK(true);
  F->StartDriver();
  // Only after StartDriver does the click check the box and store 1.
  QTest::mouseClick(F->CBUpdate->Widget(), Qt::LeftButton);
  EXPECT_TRUE(F->CBUpdate->Checked());
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCBUpdate=1\r\n");
}

TEST_F(WindowTest, StoredMultiplierOfZeroBecomesTheDefaultFactorAtStart) {
  TFormCounterTest* F = Start("[FormCounterTest-Params]\r\nMult=0.000000\r\n");
  // The stored zero is replaced by 0.09, shown with six decimals and sent to the driver.
  EXPECT_EQ(F->kParamMult->Value(), 0.09);
  EXPECT_EQ(F->kParamMult->ValuePanel()->Caption(), "0.090000");
  EXPECT_EQ(Sequence(), StartSequence(true, 0.09));
  // Stored only with the Multiplier's other saves.
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=0.000000\r\n");
}

TEST_F(WindowTest, DisplayUpdateShowsReadingAndSpeedOnlyWithUpdateAndDriver) {
  TFormCounterTest* F = Start();
  fakedrv::SetReading(1, 1234.567);
  fakedrv::SetSpeed(1, -2.5);
  fakedrv::ClearCalls();
  // Called directly so that the test controls when the display tick happens.
  F->Timer1Timer(F->Timer1);
  EXPECT_TRUE(fakedrv::Calls().empty()); // Update is unchecked
  F->CBUpdate->SetChecked(true);
  F->Timer1Timer(F->Timer1);
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"ReadCounter", {1}}, {"ReadCntSpeed", {1}}}));
  // The captions use two decimals and thousands separators: 1234.567 shows as "1,234.57" and -2.5
  // as "-2.50".
  EXPECT_EQ(F->Counter1->ValuePanel()->Caption(), "1,234.57");
  EXPECT_EQ(F->Counter1Speed->ValuePanel()->Caption(), "-2.50");
  // Without a started driver there is nothing to read, checked or not.
  F->SetDriverCreated(false);
  fakedrv::ClearCalls();
  F->Timer1Timer(F->Timer1);
  EXPECT_TRUE(fakedrv::Calls().empty());
  F->SetDriverCreated(true);
  // The timer runs only while the window is shown.
  F->Hide();
  // Hiding the window stops the display timer and showing it starts it again.
  EXPECT_FALSE(F->Timer1->Enabled());
  F->Show();
  EXPECT_TRUE(F->Timer1->Enabled());
}

TEST_F(WindowTest, RawCountTicksMarkJumpsOfMoreThan100WithWrappingArithmetic) {
  TFormCounterTest* F = Start();
  // Otherwise real ticks could read the fake value in between and shift the marks.
  F->Timer2->SetEnabled(false); // the test ticks by hand
  // L1 is the raw count before the last jump, l2 the count after it, and l3 the wrapped
  // difference, all as 8-character hexadecimal. A jump is a wrapped change of more than 100 in
  // either direction. For example, 250 to 351 is +101 and shows l3 65, while 351 to 250 is -101
  // and shows FFFFFF9B. INT32_MAX to 6699 wraps to 0x80001A2C, but INT32_MIN+16 to INT32_MAX wraps
  // to -17 and marks nothing.
  struct Tick {
    int32_t Raw;
    const char *Hex, *L1, *L2, *L3;
  } Ticks[] = {
      {150, "      96", "       0", "      96", "      96"}, // first tick: from 0
      {250, "      FA", "       0", "      96", "      96"}, // exactly 100: no jump
      {351, "     15F", "      FA", "     15F", "      65"}, // 101
      {250, "      FA", "     15F", "      FA", "FFFFFF9B"}, // -101
      {-16, "FFFFFFF0", "      FA", "FFFFFFF0", "FFFFFEF6"},
      {16, "      10", "      FA", "FFFFFFF0", "FFFFFEF6"}, // a change of 32 across zero
      {INT32_MIN + 16, "80000010", "      10", "80000010", "80000000"}, // exactly 2^31
      {INT32_MAX, "7FFFFFFF", "      10", "80000010", "80000000"},      // -17 by wrapping
      {6699, "    1A2B", "7FFFFFFF", "    1A2B", "80001A2C"},
  };
  for (const Tick& T : Ticks) {
    fakedrv::SetPhysValue(1, T.Raw);
    // Each tick reads the value set just before it, so the marks after each tick follow from this
    // row and the previous one.
    F->Timer2Timer(F->Timer2);
    SCOPED_TRACE(T.Raw);
    EXPECT_EQ(F->CountPhys->Caption(), T.Hex);
    EXPECT_EQ(F->CounterPhys->Value(), T.Raw);
    EXPECT_EQ(F->L1->Caption(), T.L1);
    EXPECT_EQ(F->l2->Caption(), T.L2);
    EXPECT_EQ(F->l3->Caption(), T.L3);
    EXPECT_EQ(F->LastPhys(), T.Raw);
  }
}

// Every jump the ticks mark goes into the log with its time, but the first tick's, which
// compares with 0: the window marks it, the encoder did not move.
TEST_F(WindowTest, TheLogKeepsEveryJumpTheTicksMarkButTheFirstTicks) {
  TFormCounterTest* F = Start();
  F->Timer2->SetEnabled(false);
  const int64_t Before = WallClockMs();
  // Against the previous value the changes are: 0 to 5000, a jump the window marks but does not
  // log; 100, not a jump; 101, logged; 0; 5201 to INT32_MIN, logged; -1 by wrapping; and INT32_MAX
  // to 0x1FE8, logged. That makes three entries.
  for (int32_t Raw : {5000, 5100, 5201, 5201, INT32_MIN, INT32_MAX, 0x1FE8}) {
    fakedrv::SetPhysValue(1, Raw);
    F->Timer2Timer(F->Timer2);
  }
  ASSERT_EQ(F->l2->Caption(), "    1FE8");
  const TJumpLog& Log = F->Jumps();
  ASSERT_EQ(Log.Size(), 3u);
  const std::pair<int32_t, int32_t> Jumps[] = {
      {INT32_MAX, 0x1FE8}, {5201, INT32_MIN}, {5100, 5201}};
  for (std::size_t I = 0; I < 3; ++I) {
    // Newest(0) is the latest jump, so the expected pairs run from last to first.
    EXPECT_EQ(Log.Newest(I).Before, Jumps[I].first) << I;
    EXPECT_EQ(Log.Newest(I).After, Jumps[I].second) << I;
    EXPECT_GE(Log.Newest(I).WallMs, Before);
    EXPECT_LE(Log.Newest(I).WallMs, WallClockMs());
  }
  // The log's start time is no later than the first tick.
  EXPECT_LE(Log.SinceMs(), Before);
}

// "Jumps..." on the reading's, the speed's and the raw count's panels and Ctrl+J open the log's
// window, and raise it where it is open; a jump shows in it as it comes; closed, it goes, the
// log stays.
TEST_F(WindowTest, CtrlJAndTheCountersMenuOpenTheLogsWindow) {
  TFormCounterTest* F = Start();
  F->Timer2->SetEnabled(false);
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  // All seven display controls share the one PopupCounter menu, whose second item opens the log
  // window.
  for (TControl* C : std::initializer_list<TControl*>{F->Counter1, F->Counter1Speed, F->CounterPhys,
                                                      F->CountPhys, F->L1, F->l2, F->l3}) {
    QContextMenuEvent E(QContextMenuEvent::Mouse, QPoint(2, 2),
                        C->Widget()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(C->Widget(), &E);
    QMenu* M = F->PopupCounter->Menu();
    ASSERT_NE(M, nullptr) << C->Name();
    ASSERT_EQ(M->actions().size(), 2);
    EXPECT_EQ(M->actions()[1]->text(), "&Jumps...");
    EXPECT_EQ(M->actions()[1]->shortcut(), QKeySequence("Ctrl+J"));
    // Closed so that the next control's menu can open.
    M->close();
  }
  F->PopupCounter->Items(1)->Click();
  TFormJumps* J = F->JumpsWindow();
  ASSERT_NE(J, nullptr);
  EXPECT_TRUE(J->Visible());
  J->Close();
  // The window is freed after closing, not at once, so the test waits for the pointer to clear.
  ASSERT_TRUE(QTest::qWaitFor([F] { return F->JumpsWindow() == nullptr; }));

  F->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  PressKey(F, Qt::Key_J, Qt::ControlModifier);
  J = F->JumpsWindow();
  ASSERT_NE(J, nullptr);
  // 10 against the starting 0 and 10 against 10 are no jumps, while 10 to 5000 is +4990, the only
  // row.
  for (int32_t Raw : {10, 10, 5000}) {
    fakedrv::SetPhysValue(1, Raw);
    F->Timer2Timer(F->Timer2);
  }
  ASSERT_EQ(J->List->ItemCount(), 1);
  EXPECT_EQ(J->List->OnData(0, 4), "+4990");
  J->Widget()->setWindowState(J->Widget()->windowState() | Qt::WindowMinimized);
  F->Widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  // Pressed while the log window is minimized, Ctrl+J returns the same window and restores it
  // instead of opening a second one.
  PressKey(F, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(F->JumpsWindow(), J);
  EXPECT_FALSE(J->Widget()->isMinimized());
  J->Close();
  ASSERT_TRUE(QTest::qWaitFor([F] { return F->JumpsWindow() == nullptr; }));
  // Closing the window leaves the log's entries in place.
  EXPECT_EQ(F->Jumps().Size(), 1u);
}

TEST_F(WindowTest, ResetZeroesCounterOneWithoutBracketingTheRelativeReadings) {
  TFormCounterTest* F = Start();
  fakedrv::SetReading(1, 100.0);
  // Set to 10 while the reading is 100, relative counter 3 follows the reading 90 lower, so at 130
  // it reads 40.
  SetRelCounter(3, 10.0);
  fakedrv::SetReading(1, 130.0);
  EXPECT_EQ(ReadRelCounter(3), 40.0);
  fakedrv::ClearCalls();
  QTest::mouseClick(F->ButtonReset->Widget(), Qt::LeftButton);
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounter", {1, 0}}}));
  // Reset sends no Read21 bracket, so the offset of 90 stays and the zeroed reading gives -90.
  EXPECT_EQ(ReadRelCounter(3), -90.0);
}

TEST_F(WindowTest, EnterZeroesCounterOneWhereNoOtherButtonHasTheFocus) {
  TFormCounterTest* F = Start();
  F->CBUpdate->Widget()->setFocus();
  fakedrv::ClearCalls();
  // With the Update box focused, Enter goes to Reset, the window's default button.
  PressKey(F, Qt::Key_Return);
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounter", {1, 0}}}));
}

TEST_F(WindowTest, ClearAsksFirstThenReloadsTheCardAndZeroesCounterOne) {
  TFormCounterTest* F = Start();
  fakedrv::ClearCalls();
  Answer = mrCancel;
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  // A refused confirmation sends nothing to the driver.
  EXPECT_TRUE(fakedrv::Calls().empty());
  Answer = mrOk;
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  // Both clicks asked, the refused one and the accepted one.
  EXPECT_EQ(Dialogs, std::vector<std::string>(2, "Sure to clear counter!"));
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"LoadZelkIoCardChips", {-1, 0, 0}},
                                           {"EnableCounter", {1, -1}},
                                           {"EnableCounter", {2, -1}},
                                           {"EnableIO", {-1}},
                                           {"SetCounter", {1, 0}}}));
}

TEST_F(WindowTest, SwapAppliesTheDirectionInsideTheRelativeBracketAndIsStored) {
  TFormCounterTest* F = Start();
  fakedrv::ClearCalls();
  QTest::mouseClick(F->CBSwapEncoder->Widget(), Qt::LeftButton);
  // The click unchecks the default-checked box; the direction call sits between two runs of 21
  // readings, which is why 42 ReadCounter calls are counted.
  EXPECT_EQ(Sequence(),
            (std::vector<Sent>{Read21, {"SetCounterDirectionInverse", {1, 0}}, Read21}));
  EXPECT_EQ(fakedrv::Count("ReadCounter"), 42);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCBSwapEncoder=0\r\n");
}

TEST_F(WindowTest, MultiplierGoesToTheDriverAfterTheKeypadAcceptedOrCancelled) {
  TFormCounterTest* F = Start();
  fakedrv::ClearCalls();
  std::string Prompt;
  WhenKeypadShows([&Prompt](TFormNumerot* K) {
    Prompt = K->LabelPrompt->Caption();
    TypeChars(K, "0.5");
    PressKey(K, Qt::Key_Return);
  });
  QTest::mouseClick(F->kParamMult->ValuePanel()->Widget(), Qt::LeftButton);
  // The keypad's prompt is the Multiplier's hint text.
  EXPECT_EQ(Prompt, "= OldFactor * ( Measured / Counter )");
  EXPECT_EQ(F->kParamMult->Value(), 0.5);
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounterMultiplier", {1, 0.5}},
                                           {"SetCntSpeedMultiplier", {1, 0.5}}}));
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=0.500000\r\n");

  fakedrv::ClearCalls();
  // The second answer is given with false, and the value stays 0.5; the driver is still sent 0.5
  // again, which is what the test's name means by going to the driver after a cancel.
  AnswerKeypad("7", false);
  QTest::mouseClick(F->kParamMult->LabelPanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(F->kParamMult->Value(), 0.5);
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounterMultiplier", {1, 0.5}},
                                           {"SetCntSpeedMultiplier", {1, 0.5}}}));
}

TEST_F(WindowTest, RawCountGoesOnInsideTheKeypadTheConfirmationAndTheErrorBox) {
  TFormCounterTest* F = Start();
  // Counts raw-count reads since From, that is, how often the raw-count timer fired.
  auto TicksSince = [](int From) { return fakedrv::Count("ReadCounterPhysValue") - From; };
  int From = fakedrv::Count("ReadCounterPhysValue");
  WhenKeypadShows([&](TFormNumerot* K) {
    // Two ticks inside the modal keypad show that the raw-count timer keeps firing while the
    // keypad is open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TicksSince(From) >= 2; }));
    PressKey(K, Qt::Key_Escape);
  });
  F->kParamMult->AskValue();

  // With the hook cleared, the real message box appears and is answered from outside after Ready
  // ticks.
  App->MessageDlgHook = nullptr; // the real confirmation
  From = fakedrv::Count("ReadCounterPhysValue");
  const int Ready = 3;
  int Waited = 0;
  AnswerNextBoxAfterTicks("Cancel", Ready, [&](QMessageBox*) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return TicksSince(From) >= 2; }));
    ++Waited;
  });
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  // Waited proves that the callback ran inside the dialog, before the click returned.
  EXPECT_EQ(Waited, 1);

  App->ErrorBoxHook = nullptr; // the real error box
  fakedrv::SetCardOK(false);
  // With no card and the driver marked as not running, Create Driver fails and shows the real
  // error box.
  F->SetDriverCreated(false);
  From = fakedrv::Count("ReadCounterPhysValue");
  AnswerNextBoxAfterTicks("OK", Ready, [&](QMessageBox* Box) {
    EXPECT_EQ(Box->text(), "IO-card not loaded!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return TicksSince(From) >= 2; }));
    ++Waited;
  });
  QTest::mouseClick(F->ButtonCreateDriver->Widget(), Qt::LeftButton);
  EXPECT_EQ(Waited, 2);
}

TEST_F(WindowTest, ShutDownSavesMultiplierThenEachPanelAndTheBoundsAndCallsNoDriver) {
  TFormCounterTest* F = Start();
  F->Counter1->SetValue(12.375);
  F->CounterPhys->SetValue(-238);
  fakedrv::SetPhysValue(1, -238);
  fakedrv::ClearCalls();
  // Hiding the window stops the display timer before shut-down, so no reading is read during it.
  F->Hide();
  EXPECT_FALSE(F->Timer1->Enabled());
  App.reset(); // the program ends
  EXPECT_TRUE(fakedrv::Calls().empty());
  // The keys come in this order: Mult, Phys, Counter1Speed, Counter1, then [Pos]. The value 12.375
  // is stored with two decimals as "12.38".
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\n"
                      "Mult=0.071439\r\n"
                      "Phys=-238\r\n"
                      "Counter1Speed=5.00\r\n"
                      "Counter1=12.38\r\n"
                      "[Pos]\r\n"
                      "FormCounterTest=207,234,621,207\r\n");
}

// A second instance that never touched the Multiplier closes after the first one set it: the
// calibration stays; what this instance did change is written as before.
TEST_F(WindowTest, ShutDownWritesOnlyWhatThisInstanceChanged) {
  const std::string Stored = "[FormCounterTest-Params]\r\nMult=2.000000\r\nCounter1=1.00\r\n"
                             "Counter1Speed=5.00\r\nPhys=7\r\n[Pos]\r\n"
                             "FormCounterTest=207,234,621,207\r\n";
  TFormCounterTest* F = Start(Stored);
  EXPECT_EQ(F->kParamMult->Value(), 2.0);
  // Meanwhile the other instance calibrated and moved its window.
  Put(Ini, "[FormCounterTest-Params]\r\nMult=3.000000\r\nCounter1=1.00\r\n"
           "Counter1Speed=5.00\r\nPhys=7\r\n[Pos]\r\nFormCounterTest=10,20,621,207\r\n");
  F->Counter1->SetValue(12.375);
  // Equal to the value loaded at start, so Phys counts as unchanged.
  F->CounterPhys->SetValue(7); // the raw count stood still
  App.reset();
  // Only Counter1 changed here. The file's Mult of 3 and its [Pos] survive because this instance
  // never changed them.
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=3.000000\r\nCounter1=12.38\r\n"
                      "Counter1Speed=5.00\r\nPhys=7\r\n[Pos]\r\n"
                      "FormCounterTest=10,20,621,207\r\n");
}

TEST_F(WindowTest, TheStartUpCorrectionOfAZeroMultiplierIsWrittenAtShutDown) {
  Start("[FormCounterTest-Params]\r\nMult=0.000000\r\n");
  EXPECT_EQ(FormCounterTest->kParamMult->Value(), 0.09);
  App.reset();
  // Replacing zero with 0.09 at start counts as a change, so 0.09 is written at shut-down.
  EXPECT_NE(Get(Ini).find("Mult=0.090000\r\n"), std::string::npos) << Get(Ini);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWhicheverWay) {
  for (bool CloseBox : {false, true}) {
    TFormCounterTest* F = Start();
    // Queued with a zero delay so that the click or close happens inside App->Run's event loop.
    QTimer::singleShot(0, [F, CloseBox] {
      if (CloseBox)
        F->Widget()->close();
      else
        QTest::mouseClick(F->ButtonClose->Widget(), Qt::LeftButton);
    });
    App->Run();
    EXPECT_TRUE(App->Terminated()) << CloseBox;
    App.reset();
    // Both ways of closing still save the window's place.
    EXPECT_NE(Get(Ini).find("[Pos]"), std::string::npos);
    App = std::make_unique<TApplication>();
    App->ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
  }
}

TEST_F(WindowTest, LaidOutAsTheCounterTestWindow) {
  TFormCounterTest* F = Start();
  EXPECT_EQ(F->Caption(), "Input/Output");
  EXPECT_EQ(F->Name(), "FormCounterTest");
  EXPECT_TRUE(F->ShowHint());
  EXPECT_EQ(F->Font().Height, -10);
  EXPECT_EQ(F->Font().Name, "MS Sans Serif");
  EXPECT_TRUE(F->ButtonReset->Default());
  EXPECT_EQ(F->kParamMult->Hint(), "= OldFactor * ( Measured / Counter )");
  EXPECT_EQ(F->CBSwapEncoder->Hint(), "Swap encoder direction");
  EXPECT_EQ(F->CBSwapEncoder->Alignment(), taLeftJustify);
  EXPECT_EQ(F->Panel1->Align(), alTop);
  EXPECT_EQ(F->Panel1->BevelInner(), bvLowered);
  EXPECT_EQ(F->ToolBar1->ButtonHeight(), 20);
  EXPECT_EQ(F->ToolBar1->ButtonWidth(), 30);
  EXPECT_EQ(F->kParamMult->MinValue(), -100000);
  EXPECT_EQ(F->kParamMult->MaxValue(), 100000);
  EXPECT_EQ(F->kParamMult->LabelWidth(), 45);
  EXPECT_EQ(F->Counter1->LabelWidth(), 50);
  EXPECT_EQ(F->Counter1Speed->LabelWidth(), 0);
  EXPECT_EQ(F->CounterPhys->LabelWidth(), 0);
  for (TCounter* C :
       {F->Counter1, F->Counter1Speed, F->CounterPhys, static_cast<TCounter*>(F->kParamMult)}) {
    EXPECT_EQ(C->BevelWidth(), 1) << C->Name();
    EXPECT_EQ(C->Cursor(), crDefault) << C->Name();
    EXPECT_TRUE(C->ParentColor()) << C->Name();
    EXPECT_FALSE(C->Ini()->AutoSave()) << C->Name();
  }

  struct Place {
    TControl* Control;
    const char* Caption;
    int Left, Top, Width, Height;
  } Places[] = {
      {F->ButtonClose, "&Close", 0, 2, 65, 20},
      {F->ToolButton4, "", 65, 2, 8, 20},
      {F->Counter1, "Counter1", 73, 2, 112, 20},
      {F->Counter1Speed, "0.00", 185, 2, 77, 20},
      {F->ToolButton2, "", 262, 2, 8, 20},
      {F->ButtonClear, "&Clear", 270, 2, 48, 20},
      {F->ToolButton3, "", 318, 2, 8, 20},
      {F->kParamMult, "Multiplier", 326, 2, 110, 20},
      {F->CBSwapEncoder, "Swap", 436, 2, 65, 20},
      {F->ToolButton1, "", 501, 2, 8, 20},
      {F->ButtonReset, "&Reset", 64, 72, 137, 49},
      {F->CBUpdate, "&Update", 240, 80, 137, 33},
      {F->ButtonCreateDriver, "Create &Driver", 416, 72, 113, 49},
      {F->CountPhys, nullptr, 56, 136, 65, 25},
      {F->CounterPhys, "Phys", 152, 128, 89, 25},
      {F->L1, "0", 280, 136, 65, 17},
      {F->l2, "0", 360, 136, 65, 17},
      {F->l3, "0", 440, 136, 65, 17},
  };
  for (const Place& P : Places) {
    SCOPED_TRACE(P.Control->Name());
    if (P.Caption) {
      // A TCounter's own Caption is its label text, so it is compared through the cast; a null
      // Caption in the table skips the check.
      const auto* C = dynamic_cast<const TCounter*>(P.Control);
      EXPECT_EQ(C ? C->Caption() : P.Control->Caption(), P.Caption);
    }
    EXPECT_EQ((std::vector<int>{P.Control->Left(), P.Control->Top(), P.Control->Width(),
                                P.Control->Height()}),
              (std::vector<int>{P.Left, P.Top, P.Width, P.Height}));
  }
  for (TToolButton* S : {F->ToolButton1, F->ToolButton2, F->ToolButton3, F->ToolButton4})
    EXPECT_EQ(S->Style(), tbsSeparator);
  for (TLabel* L : {F->CountPhys, F->L1, F->l2, F->l3})
    EXPECT_FALSE(L->AutoSize());
  EXPECT_EQ(F->CountPhys->Alignment(), taLeftJustify);
  EXPECT_EQ(F->L1->Alignment(), taRightJustify);

  // Both tab orders.
  auto Chain = [](TControl* From, int Steps) {
    std::vector<std::string> Names;
    QWidget* W = From->Widget();
    for (int I = 0; I < Steps; ++I) {
      Names.push_back(dynamic_cast<TWidgetLink&>(*W).Control->Name());
      do
        W = W->nextInFocusChain();
      while (!(W->focusPolicy() & Qt::TabFocus) || !dynamic_cast<TWidgetLink*>(W));
    }
    return Names;
  };
  // The Multiplier takes the focus between Clear and Swap, so that the keypad can be reached
  // without a mouse.
  EXPECT_EQ(
      Chain(F->ButtonClose, 8),
      (std::vector<std::string>{"ButtonClose", "ButtonClear", "kParamMult", "CBSwapEncoder",
                                "ButtonReset", "CBUpdate", "ButtonCreateDriver", "ButtonClose"}));
  // Tab order counts within each parent, so two groups each start from 0.
  const std::pair<TControl*, int> Orders[] = {
      {F->Panel1, 0},      {F->ButtonReset, 1}, {F->CBUpdate, 2},     {F->ButtonCreateDriver, 3},
      {F->CounterPhys, 4}, {F->ButtonClose, 0}, {F->Counter1, 1},     {F->Counter1Speed, 2},
      {F->ButtonClear, 3}, {F->kParamMult, 4},  {F->CBSwapEncoder, 5}};
  for (const auto& [Control, Order] : Orders)
    EXPECT_EQ(Control->TabOrder(), Order) << Control->Name();
}

// From the keyboard alone: Tab to the Multiplier, Space or Enter opens the keypad, as a click
// does; the focus at start stays where it was.
TEST_F(WindowTest, TheMultiplierIsReachedAndOpenedFromTheKeyboard) {
  TFormCounterTest* F = Start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  // At start the focus is on the Close button.
  EXPECT_EQ(F->Widget()->focusWidget(), F->ButtonClose->Widget());
  F->ButtonClear->Widget()->setFocus();
  PressKey(F, Qt::Key_Tab);
  ASSERT_EQ(F->Widget()->focusWidget(), F->kParamMult->Widget());
  EXPECT_TRUE(F->kParamMult->ValuePanel()->FocusShown());
  for (Qt::Key Key : {Qt::Key_Space, Qt::Key_Return}) {
    fakedrv::ClearCalls();
    // The answer is queued before the key is pressed, since the keypad opens only then.
    AnswerKeypad("3");
    PressKey(F, Key);
    // Waits until the driver has been sent the new multiplier once, because the keypad may not
    // finish before PressKey returns.
    EXPECT_TRUE(QTest::qWaitFor([] { return fakedrv::Count("SetCntSpeedMultiplier") == 1; }))
        << Key;
    EXPECT_EQ(F->kParamMult->Value(), 3.0);
    // Set back to 1 so that the next key's change to 3 can be told from this one.
    F->kParamMult->SetValue(1.0);
  }
}

TEST_F(WindowTest, AltWithTheUnderlinedLetterPressesItsButton) {
  TFormCounterTest* F = Start();
  fakedrv::ClearCalls();
  PressKey(F, Qt::Key_R, Qt::AltModifier);
  // The button shows itself pressed for a moment first.
  EXPECT_TRUE(QTest::qWaitFor([] { return fakedrv::Count("SetCounter") == 1; }));
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounter", {1, 0}}}));
}

TEST_F(WindowTest, MultiplierReachesTheDriverAlsoWhenItCannotBeSaved) {
  // A file named plain makes plain/x.ini impossible to create, and the write fails with "Not a
  // directory".
  Put("plain", "a file, not a folder");
  TFormCounterTest* F = Start();
  F->kParamMult->Ini()->SetIniName(Path("plain/x.ini"));
  fakedrv::ClearCalls();
  AnswerKeypad("0.5");
  QTest::mouseClick(F->kParamMult->ValuePanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(F->kParamMult->Value(), 0.5);
  // The failed save is reported once, and the driver is still sent 0.5 in the sequence below.
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to " + Path("plain/x.ini") +
                                             ": Not a directory"});
  EXPECT_EQ(Sequence(), (std::vector<Sent>{{"SetCounterMultiplier", {1, 0.5}},
                                           {"SetCntSpeedMultiplier", {1, 0.5}}}));
}

TEST_F(WindowTest, FailedSaveAtShutDownIsShownOnceTheWindowHasGone) {
  Put("plain", "a file, not a folder");
  TFormCounterTest* F = Start();
  F->kParamMult->Ini()->SetIniName(Path("plain/x.ini"));
  // Becomes null when the widget is deleted, so the hook can tell whether the window had gone
  // before the error was shown.
  QPointer<QWidget> W = F->Widget();
  bool GoneFirst = true;
  App->ErrorBoxHook = [&](const std::string& M) {
    Errors.push_back(M);
    // Stays true only if every error arrived after the widget was gone.
    GoneFirst = GoneFirst && W.isNull();
  };
  fakedrv::ClearCalls();
  App.reset();
  // Saved by FormDestroy and once more by the panel itself: one box says it once.
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to " + Path("plain/x.ini") +
                                             ": Not a directory"});
  EXPECT_TRUE(GoneFirst);
  EXPECT_TRUE(fakedrv::Calls().empty());
}

// The jumps' window on a log filled by hand, with a wall clock moved by hand, in a zone of its own.
#include "formkeys.h"
#include "jumpform.h"
#include "settings_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <ctime>

namespace {

const char* const Ini = "jump_window_test.ini";
// 2026-06-01T11:03:07.250Z, 14:03:07.250 in the test's zone.
constexpr int64_t Start = 1780311787250;

struct JumpWindowTest : SettingsTest {
  void SetUp() override {
    SettingsTest::SetUp();
    Put(Ini, "");
    const char* Old = std::getenv("TZ");
    OldZone = Old ? std::optional<std::string>(Old) : std::nullopt;
    ::setenv("TZ", "EEST-3", 1);
    ::tzset();
    Saved = FormatSettings();
    FormatSettings() = TFormatSettings{};
  }
  void TearDown() override {
    FormatSettings() = Saved;
    if (OldZone)
      ::setenv("TZ", OldZone->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    SettingsTest::TearDown();
  }
  TFormJumps* Open(TJumpLog& L) {
    auto* F = new TFormJumps(App.get(), &L, [this] { return Now; });
    F->AfterConstruction();
    F->TimerFigures->SetEnabled(false);
    return F;
  }
  // A jump At ms after the start, from Before by Difference.
  static TJump Jump(int64_t At, int32_t Before, int32_t Difference) {
    return {Start + At, Before, static_cast<int32_t>(uint32_t(Before) + uint32_t(Difference))};
  }
  static std::vector<std::string> Row(TFormJumps* F, int R) {
    std::vector<std::string> Out;
    for (int C = 0; C < F->List->ColumnCount(); ++C)
      Out.push_back(F->List->OnData(R, C));
    return Out;
  }
  // The texts in the list's first column, as its view shows them.
  static std::vector<std::string> Times(TFormJumps* F) {
    std::vector<std::string> Out;
    QAbstractItemModel* M = F->List->View()->model();
    for (int R = 0; R < M->rowCount(); ++R)
      Out.push_back(M->index(R, 0).data().toString().toStdString());
    return Out;
  }
  int64_t Now = Start;
  TFormatSettings Saved;
  std::optional<std::string> OldZone;
};

// The list is the log, newest first, in hexadecimal and signed decimal; its new rows come in at
// the top and the oldest go at the end, the row a reader stands on staying under the reader; the
// figures say how many since when, the rate an hour, the time since the last, and how many are
// no longer listed.
TEST_F(JumpWindowTest, TheListIsTheLogNewestFirstAndTheReaderStaysOnItsRow) {
  TJumpLog Log(Start, 4);
  Log.Add(Jump(1000, 0x0FE8, 0x1000));
  Log.Add(Jump(2500, 0x1FE8, -0x1000));
  TFormJumps* F = Open(Log);
  F->Show();
  EXPECT_EQ(F->Caption(), "Jumps of the raw count");
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"2026-06-01T14:03:09.750+03:00", "00001FE8",
                                                 "00000FE8", "FFFFF000", "-4096"}));
  EXPECT_EQ(Row(F, 1), (std::vector<std::string>{"2026-06-01T14:03:08.250+03:00", "00000FE8",
                                                 "00001FE8", "00001000", "+4096"}));
  // Round the 32-bit count, the shorter way.
  Log.Add(Jump(3000, 0x7FFFFF00, 0x200));
  Now = Start + 3000;
  F->LogChanged();
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"2026-06-01T14:03:10.250+03:00", "7FFFFF00",
                                                 "80000100", "00000200", "+512"}));
  EXPECT_EQ(F->LabelCount->Caption(),
            "3 jumps since 2026-06-01T14:03:07.250+03:00, 3,600.0 an hour");
  EXPECT_EQ(F->LabelLast->Caption(), "The last 0 s ago");

  F->List->View()->setCurrentIndex(F->List->View()->model()->index(1, 0));
  ASSERT_EQ(F->List->OnData(F->List->ItemIndex(), 0), "2026-06-01T14:03:09.750+03:00");
  // Two more: the log holds four, the oldest went.
  Log.Add(Jump(4000, 1, 200));
  Log.Add(Jump(5000, 201, -200));
  Now = Start + 65000;
  F->LogChanged();
  EXPECT_EQ(F->List->ItemCount(), 4);
  EXPECT_EQ(F->List->OnData(F->List->ItemIndex(), 0), "2026-06-01T14:03:09.750+03:00");
  EXPECT_EQ(Times(F), (std::vector<std::string>{
                          "2026-06-01T14:03:12.250+03:00", "2026-06-01T14:03:11.250+03:00",
                          "2026-06-01T14:03:10.250+03:00", "2026-06-01T14:03:09.750+03:00"}));
  EXPECT_EQ(F->LabelCount->Caption(), "5 jumps since 2026-06-01T14:03:07.250+03:00, 276.9 an "
                                      "hour; the oldest is no longer listed");
  EXPECT_EQ(F->LabelLast->Caption(), "The last 1 min 0 s ago");

  // More at once than the log holds: the list is what the log holds.
  for (int I = 0; I < 6; ++I)
    Log.Add(Jump(6000 + I, I, 1000));
  F->LogChanged();
  EXPECT_EQ(F->List->ItemCount(), 4);
  EXPECT_EQ(Row(F, 3)[0], "2026-06-01T14:03:13.252+03:00");
  EXPECT_TRUE(F->LabelCount->Caption().ends_with("; the oldest 7 are no longer listed"))
      << F->LabelCount->Caption();
  // The figures move with the clock alone, on the window's timer.
  Now = Start + 6005 + (3 * 60 + 12) * 60 * 1000; // the last came at 6005
  F->TimerFigures->OnTimer(F->TimerFigures);
  EXPECT_EQ(F->LabelLast->Caption(), "The last 3 h 12 min ago");
  TComponent::Free(F);
}

TEST_F(JumpWindowTest, TheTimeSinceTheLastIsSaidInItsLargestUnits) {
  const std::pair<int64_t, const char*> Cases[] = {
      {-5, "0 s"},
      {999, "0 s"},
      {59999, "59 s"},
      {60000, "1 min 0 s"},
      {125000, "2 min 5 s"},
      {3599999, "59 min 59 s"},
      {3600000, "1 h 0 min"},
      {97380000, "27 h 3 min"},
  };
  for (const auto& [Ms, Said] : Cases)
    EXPECT_EQ(TFormJumps::Ago(Ms), Said) << Ms;
}

// "Clear log" asks first; then the log counts from the click on, and an empty log is cleared
// without a question.
TEST_F(JumpWindowTest, ClearLogAsksFirstAndCountsFromTheClick) {
  TJumpLog Log(Start);
  Log.Add(Jump(1000, 0, 500));
  Log.Add(Jump(2000, 500, 500));
  TFormJumps* F = Open(Log);
  F->Show();
  std::vector<std::string> Asked;
  int Answer = mrCancel;
  App->MessageDlgHook = [&](const std::string& M, TMsgDlgType, TMsgDlgButtons) {
    Asked.push_back(M);
    return Answer;
  };
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  EXPECT_EQ(Asked, std::vector<std::string>{"Sure to clear the log of 2 jumps?"});
  EXPECT_EQ(Log.Size(), 2u);
  EXPECT_EQ(F->List->ItemCount(), 2);
  Answer = mrOk;
  Now = Start + 60000;
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  EXPECT_EQ(Log.Size(), 0u);
  EXPECT_EQ(F->List->ItemCount(), 0);
  EXPECT_EQ(F->LabelCount->Caption(), "0 jumps since 2026-06-01T14:04:07.250+03:00, 0.0 an hour");
  EXPECT_EQ(F->LabelLast->Caption(), "No jump yet");
  // A jump after the clear is the list's only row.
  Log.Add(Jump(61000, 7, 300));
  F->LogChanged();
  EXPECT_EQ(Times(F), std::vector<std::string>{"2026-06-01T14:04:08.250+03:00"});
  Asked.clear();
  Log.Clear(Now);
  F->LogChanged();
  QTest::mouseClick(F->ButtonClear->Widget(), Qt::LeftButton);
  EXPECT_TRUE(Asked.empty());
  App->MessageDlgHook = nullptr;
  TComponent::Free(F);
}

// The export is the log at the click, oldest first, with '.' decimals whatever the locale; a
// cancelled dialog writes nothing; a failure says where and why.
TEST_F(JumpWindowTest, SaveWritesTheLogAtTheClickAndSaysWhyItCouldNot) {
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  TJumpLog Log(Start);
  Log.Add(Jump(1000, 0x0FE8, 0x1000));
  TFormJumps* F = Open(Log);
  F->Show();
  TSaveDialog::ExecuteHook = [&](TSaveDialog& D) {
    EXPECT_EQ(D.Owner(), F);
    EXPECT_EQ(D.FileName, "jumps.csv");
    Log.Add(Jump(2000, 0x1FE8, -0x1000)); // while the operator chooses
    D.FileName = Path("log.csv");
    return true;
  };
  QTest::mouseClick(F->ButtonSave->Widget(), Qt::LeftButton);
  EXPECT_EQ(Get("log.csv"), "time,count before,count after,difference,difference (decimal)\n"
                            "2026-06-01T14:03:08.250+03:00,00000FE8,00001FE8,00001000,4096\n");
  TSaveDialog::ExecuteHook = [](TSaveDialog&) { return false; };
  QTest::mouseClick(F->ButtonSave->Widget(), Qt::LeftButton);
  EXPECT_EQ(Entries(), (std::vector<std::string>{Ini, "log.csv"}));
  TSaveDialog::ExecuteHook = [&](TSaveDialog& D) {
    D.FileName = Path("gone/log.csv");
    return true;
  };
  QTest::mouseClick(F->ButtonSave->Widget(), Qt::LeftButton);
  TSaveDialog::ExecuteHook = nullptr;
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_TRUE(Errors[0].starts_with("Unable to write to " + Path("gone/log.csv") + ": "))
      << Errors[0];
  EXPECT_EQ(Entries(), (std::vector<std::string>{Ini, "log.csv"}));
  TComponent::Free(F);
}

// The list comes first, a table under its headers read as one; Tab goes on to the buttons;
// Escape closes the window, which says so; its place is kept under [Pos].
TEST_F(JumpWindowTest, ItIsATableReadWithItsHeadersAndEscapeClosesIt) {
  TJumpLog Log(Start);
  Log.Add(Jump(1000, 0x0FE8, 0x1000));
  TFormJumps* F = Open(Log);
  int Gone = 0;
  F->OnGone = [&] { ++Gone; };
  F->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  EXPECT_EQ(QApplication::focusWidget(), F->List->Widget());
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(F->List->Widget());
  ASSERT_NE(I->tableInterface(), nullptr);
  EXPECT_EQ(I->text(QAccessible::Name), "Jumps, the newest first");
  QAccessibleInterface* Cell = I->tableInterface()->cellAt(0, 4);
  ASSERT_NE(Cell, nullptr);
  EXPECT_EQ(Cell->text(QAccessible::Name), "+4096");
  // Qt makes the header cells anew at each call and leaves them to the caller.
  const QList<QAccessibleInterface*> Headers = Cell->tableCellInterface()->columnHeaderCells();
  ASSERT_EQ(Headers.size(), 1);
  EXPECT_EQ(Headers.front()->text(QAccessible::Name), "Difference (decimal)");
  for (QAccessibleInterface* H : Headers)
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(H));
  PressKey(F, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), F->ButtonClear->Widget());
  PressKey(F, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), F->ButtonSave->Widget());
  PressKey(F, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), F->List->Widget());

  QPointer<QWidget> W = F->Widget();
  PressKey(F, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return W.isNull(); }));
  EXPECT_EQ(Gone, 1);
  EXPECT_EQ(Log.Size(), 1u);
  EXPECT_EQ(Get(Ini), "[Pos]\r\nFormJumps=260,200,640,360\r\n");
  Put(Ini, "[Pos]\r\nFormJumps=300,220,500,300\r\n");
  F = Open(Log);
  EXPECT_EQ(F->Width(), 500);
  EXPECT_EQ(F->Height(), 300);
  TComponent::Free(F);
}

} // namespace

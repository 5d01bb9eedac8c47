// The watch from a terminal on the recording driver: its lines, its ticks and its command line.
#include "fakedrv.h"
#include "sysutils.h"
#include "watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// 2026-06-01T14:03:07.250 in the zone the tests set.
constexpr int64_t At = 1780311787250;

// Lines in a zone of its own and under regional settings that write ',' for the decimal point
// and '.' between thousands, which the watch must not follow.
struct WatchTest : ::testing::Test {
  void SetUp() override {
    const char* Old = std::getenv("TZ");
    OldZone = Old ? std::optional<std::string>(Old) : std::nullopt;
    ::setenv("TZ", "EEST-3", 1);
    ::tzset();
    Saved = FormatSettings();
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    fakedrv::Reset();
  }
  void TearDown() override {
    FormatSettings() = Saved;
    if (OldZone)
      ::setenv("TZ", OldZone->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> OldZone;
  TFormatSettings Saved;
};

TEST_F(WatchTest, LinesUseThePointAndNoGroupingWhateverTheLocale) {
  EXPECT_EQ(WatchReadingLine(At, 12.6449, 12.835, 4072),
            "2026-06-01T14:03:07.250+03:00 reading 12.64 speed 12.84 raw 00000FE8 4072");
  EXPECT_EQ(WatchReadingLine(At + 5, -1234567.891, -0.001, -16),
            "2026-06-01T14:03:07.255+03:00 reading -1234567.89 speed -0.00 raw FFFFFFF0 -16");
  EXPECT_EQ(WatchJumpLine(At + 300, 0x0FE8, 0x1FE8),
            "2026-06-01T14:03:07.550+03:00 jump 00000FE8 -> 00001FE8 diff 00001000 +4096");
  // The shorter way round the 32-bit count.
  EXPECT_EQ(WatchJumpLine(At, INT32_MAX, INT32_MIN + 200),
            "2026-06-01T14:03:07.250+03:00 jump 7FFFFFFF -> 800000C8 diff 000000C9 +201");
  EXPECT_EQ(WatchJumpLine(At, 0x1FE8, 0x0FE8),
            "2026-06-01T14:03:07.250+03:00 jump 00001FE8 -> 00000FE8 diff FFFFF000 -4096");
  EXPECT_EQ(WatchSummaryLine(603.249, 12, -17, 17.066),
            "watched 603.2 s, 12 jumps, reading min -17.00 max 17.07");
  EXPECT_EQ(WatchSummaryLine(0.04, 1, 1000.5, 1000.5),
            "watched 0.0 s, 1 jump, reading min 1000.50 max 1000.50");
}

// A line every reading tick; a jump line when the raw count moved by more than 100 since the
// tick before, but not at the first tick, which has nothing before it; the summary counts the
// jumps and the readings' range.
TEST_F(WatchTest, TicksGiveTheirLinesAndTheSummaryTheirRange) {
  std::vector<std::string> Lines;
  int64_t Now = At;
  TWatch W(
      false, [&](const std::string& L) { Lines.push_back(L); }, [&] { return Now; });
  W.Start({});
  fakedrv::ClearCalls();
  fakedrv::SetPhysValue(1, 5000);
  W.RawTick();
  EXPECT_TRUE(Lines.empty());
  const struct {
    int32_t Raw;
    double Reading;
  } Ticks[] = {{5100, 3.5}, {5201, -2.25}, {5201, 8}, {-16, 0}};
  for (const auto& T : Ticks) {
    Now += 300;
    fakedrv::SetPhysValue(1, T.Raw);
    fakedrv::SetReading(1, T.Reading);
    fakedrv::SetSpeed(1, 1.5);
    W.RawTick();
    W.ReadingTick();
  }
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "2026-06-01T14:03:07.550+03:00 reading 3.50 speed 1.50 raw 000013EC 5100",
                       "2026-06-01T14:03:07.850+03:00 jump 000013EC -> 00001451 diff 00000065 "
                       "+101",
                       "2026-06-01T14:03:07.850+03:00 reading -2.25 speed 1.50 raw 00001451 5201",
                       "2026-06-01T14:03:08.150+03:00 reading 8.00 speed 1.50 raw 00001451 5201",
                       "2026-06-01T14:03:08.450+03:00 jump 00001451 -> FFFFFFF0 diff FFFFEB9F "
                       "-5217",
                       "2026-06-01T14:03:08.450+03:00 reading 0.00 speed 1.50 raw FFFFFFF0 -16",
                   }));
  EXPECT_EQ(W.Jumps(), 2u);
  EXPECT_EQ(W.Summary(1.25), "watched 1.2 s, 2 jumps, reading min -2.25 max 8.00");
  // Counter 1 alone is read.
  for (const fakedrv::Call& C : fakedrv::Calls())
    EXPECT_EQ(C.Args, std::vector<double>{1}) << C.Name;
}

// With --jumps-only the jump lines alone; the readings are still taken for the summary.
TEST_F(WatchTest, JumpsOnlyPrintsTheJumpsAndKeepsTheRange) {
  std::vector<std::string> Lines;
  TWatch W(
      true, [&](const std::string& L) { Lines.push_back(L); }, [] { return At; });
  W.Start({});
  for (int32_t Raw : {0, 4096, 4096}) {
    fakedrv::SetPhysValue(1, Raw);
    fakedrv::SetReading(1, Raw / 100.0);
    W.RawTick();
    W.ReadingTick();
  }
  EXPECT_EQ(Lines, std::vector<std::string>{"2026-06-01T14:03:07.250+03:00 jump 00000000 -> "
                                            "00001000 diff 00001000 +4096"});
  EXPECT_EQ(W.Summary(0.9), "watched 0.9 s, 1 jump, reading min 0.00 max 40.96");
}

TEST_F(WatchTest, WithoutACardItStopsWithTheWindowsMessage) {
  fakedrv::SetCardOK(false);
  TWatch W(
      false, [](const std::string&) {}, [] { return At; });
  try {
    W.Start({});
    FAIL() << "started without a card";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "IO-card not loaded!");
  }
  EXPECT_EQ(fakedrv::Names(), (std::vector<std::string>{"CreateDriver", "IsCardOK"}));
}

TEST(WatchCommandLine, TheProgramsOwnOptionsAndTheirMistakes) {
  const struct {
    std::vector<const char*> Args;
    bool Watch, JumpsOnly, Help;
    const char* Error;
  } Cases[] = {
      {{}, false, false, false, ""},
      {{"-platform", "xcb"}, false, false, false, ""}, // the toolkit's own
      {{"--watch"}, true, false, false, ""},
      {{"--jumps-only", "--watch"}, true, true, false, ""},
      {{"--help"}, false, false, true, ""},
      {{"--watch", "-h"}, true, false, true, ""},
      {{"--jumps-only"}, false, true, false, "--jumps-only goes with --watch"},
      {{"--watch", "now"}, true, false, false, "--watch takes no other argument than --jumps-only"},
  };
  for (const auto& C : Cases) {
    std::vector<const char*> Argv = {"countertest"};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    const TCommandLine L = ParseCommandLine(int(Argv.size()), Argv.data());
    SCOPED_TRACE(Argv.size() > 1 ? Argv[1] : "none");
    EXPECT_EQ(L.Watch, C.Watch);
    EXPECT_EQ(L.JumpsOnly, C.JumpsOnly);
    EXPECT_EQ(L.Help, C.Help);
    EXPECT_EQ(L.Error, C.Error);
  }
}

} // namespace

// The driver on a Linux counter device, through its twelve functions, on sysfs files written as
// the kernel writes them and a clock moved by hand.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "sysfs_tree.h"
#include "sysfscounter.h"

namespace {

using zelkdrv::Driver;

constexpr double Mult = 0.071439;

class DeviceTest : public SysfsTreeTest {
protected:
  void SetUp() override {
    SysfsTreeTest::SetUp();
    AddDevice();
    Vars["ZELKDRV_DEVICE"] = "counter0";
  }
};

TEST_F(DeviceTest, ReadingIsTheCountSinceSetCounterTimesTheMultiplier) {
  Count(1000);
  Driver D(Env());
  Start(D, Mult);
  ASSERT_NE(D.IsCardOK(), 0);
  EXPECT_EQ(D.ReadCounter(1), 0.0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 1000);

  Count(1250);
  EXPECT_DOUBLE_EQ(D.ReadCounter(1), 250 * Mult);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 1250);

  // SetCounter leaves the device alone: no write, the raw count as it stands.
  D.SetCounter(1, 12.5);
  EXPECT_EQ(D.ReadCounter(1), 12.5);
  EXPECT_EQ(AttrText("counter0", "count0/count"), "1250\n");
  Count(1240);
  EXPECT_DOUBLE_EQ(D.ReadCounter(1), 12.5 - 10 * Mult);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 1240);

  // The calibration rule: a new multiplier rescales the counts since the last SetCounter.
  D.SetCounterMultiplier(1, 2.0);
  EXPECT_DOUBLE_EQ(D.ReadCounter(1), 12.5 - 20);
}

TEST_F(DeviceTest, InversionTurnsLaterCountsFromWhereTheReadingStands) {
  Count(100);
  Driver D(Env());
  Start(D, 0.5);
  Count(140);
  EXPECT_EQ(D.ReadCounter(1), 20.0);
  D.SetCounterDirectionInverse(1, -1);
  EXPECT_EQ(D.ReadCounter(1), 20.0);
  Count(160);
  EXPECT_EQ(D.ReadCounter(1), 10.0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 160);
  D.SetCounterDirectionInverse(1, 0);
  Count(170);
  EXPECT_EQ(D.ReadCounter(1), 15.0);
}

struct WrapCase {
  const char* Name;
  const char* Ceiling; // null: the device has none
  const char* Floor;
  uint64_t From, To;
  int64_t Moved;
  int32_t RawTo;
};

void PrintTo(const WrapCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class WrapTest : public DeviceTest, public ::testing::WithParamInterface<WrapCase> {};

// A count that passes its ceiling (or, without one, the top of its low 32 bits) moves the
// reading and the speed the shorter way round; the raw count is the device's as it stands.
TEST_P(WrapTest, ReadingAndSpeedFollowTheWrap) {
  const WrapCase& C = GetParam();
  if (C.Ceiling)
    Attr("counter0", "count0/ceiling", C.Ceiling);
  if (C.Floor)
    Attr("counter0", "count0/floor", C.Floor);
  Count(C.From);
  At(0.0);
  Driver D(Env());
  Start(D, 2.0);
  D.Tick();
  At(0.5);
  Count(C.To);
  D.Tick();
  EXPECT_DOUBLE_EQ(D.ReadCounter(1), 2.0 * double(C.Moved));
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 2.0 * double(C.Moved) / 0.5);
  EXPECT_EQ(D.ReadCounterPhysValue(1), C.RawTo);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WrapTest,
    ::testing::Values(
        WrapCase{"Plain", nullptr, nullptr, 500, 430, -70, 430},
        WrapCase{"TwentyFourBitsUp", "16777215", "0", 0xFFFFF0, 0x10, 0x20, 0x10},
        WrapCase{"TwentyFourBitsDown", "16777215", nullptr, 5, 0xFFFFFB, -10, 0xFFFFFB},
        WrapCase{"FloorToCeiling", "199", "100", 195, 105, 10, 105},
        WrapCase{"SixtyFourBits", "18446744073709551615", "0", 18446744073709551613u, 2, 5, 2},
        // Half a 64-bit turn, forward; one count short of 2^63, which an int64 cannot hold.
        WrapCase{"SixtyFourBitsHalfTurn", "18446744073709551615", "0", 5, (uint64_t{1} << 63) + 5,
                 INT64_MAX, 5},
        // interrupt-cnt's signed 32-bit count, shown sign-extended to 64 bits.
        WrapCase{"SignExtendedUp", nullptr, nullptr, 2147483645, 18446744071562067970u, 5,
                 INT32_MIN + 2},
        WrapCase{"SignExtendedThroughZero", nullptr, nullptr, 18446744073709551610u, 9, 15, 9},
        WrapCase{"ThirtyTwoBitsDown", nullptr, nullptr, 3, 4294967295u, -4, -1},
        // A ceiling at the floor would let nothing move: the driver's width is taken instead.
        WrapCase{"CeilingAtTheFloor", "0", nullptr, 5, 9, 4, 9},
        WrapCase{"CeilingAtTheFloorWrapping", "0", nullptr, 4294967294u, 1, 3, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Between two samples a count may move less than half of its range, or the step is taken the
// wrong way round; and beyond a quarter, a step cannot be told from such an alias. The first
// step beyond a quarter is said, once however long the axis stays that fast (forward or back);
// a quarter exactly says nothing.
TEST_F(DeviceTest, AStepBeyondAQuarterOfTheCountsRangeIsSaidOnce) {
  const struct {
    const char* Ceiling; // none: interrupt-cnt's 32 bits
    uint64_t Quarter;
    const char* Range;
  } Widths[] = {{"65535", uint64_t{1} << 14, "65536"},
                {"16777215", uint64_t{1} << 22, "16777216"},
                {nullptr, uint64_t{1} << 30, "4294967296"},
                {"18446744073709551615", uint64_t{1} << 62, "18446744073709551616"}};
  for (const auto& W : Widths) {
    SCOPED_TRACE(W.Range);
    RemoveDevice();
    AddDevice();
    if (W.Ceiling)
      Attr("counter0", "count0/ceiling", W.Ceiling);
    const uint64_t Mask = W.Ceiling ? std::stoull(W.Ceiling) : 0xFFFFFFFFu;
    Count(0);
    Err.str("");
    At(0.0);
    Driver D(Env());
    Start(D);
    D.Tick();
    uint64_t Position = 0;
    int Tick = 0;
    const auto Step = [&](int64_t By) {
      Position += uint64_t(By);
      Count(Position & Mask);
      At(++Tick * 0.05);
      D.Tick();
    };
    for (int I = 0; I < 20; ++I)
      Step(int64_t(W.Quarter));
    EXPECT_EQ(Said("nears the limit"), 0) << Err.str();
    for (int I = 0; I < 20; ++I)
      Step(int64_t(W.Quarter + 1));
    for (int I = 0; I < 20; ++I)
      Step(I % 2 == 0 ? 10 : -int64_t(W.Quarter) - 7);
    EXPECT_EQ(Said("nears the limit"), 1) << Err.str();
    EXPECT_EQ(Said("zelkdrv: counter 1 moved " + std::to_string(W.Quarter + 1) +
                   " counts in 50 ms, more than a quarter of the " + W.Range +
                   " its count turns through: the axis nears the limit of what it can follow"),
              1)
        << Err.str();
    // Every step was followed (summed as the library sums them, modulo 2^64).
    EXPECT_DOUBLE_EQ(D.ReadCounter(1), double(int64_t(30 * W.Quarter + 50)));
  }
}

// Half a turn at a time on a full 64-bit counter, the direction turned on the way: each step
// is the largest the reading can take, and none overflows.
TEST_F(DeviceTest, HalfTurnsOfASixtyFourBitCounterKeepTheReadingFinite) {
  constexpr uint64_t Half = uint64_t{1} << 63;
  constexpr int64_t Most = INT64_MAX;
  Attr("counter0", "count0/ceiling", "18446744073709551615");
  const struct {
    uint64_t Count;
    bool Inverse;
    int64_t Counted; // since the start, each step signed by the direction
  } Steps[] = {{Half, false, Most}, {0, true, 0}, {5, true, -5}, {Half + 5, false, Most - 5}};
  Count(0);
  At(0.0);
  Driver D(Env());
  Start(D, 2.0);
  double Time = 0.0;
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Count);
    D.SetCounterDirectionInverse(1, S.Inverse ? -1 : 0);
    At(Time += 0.25);
    Count(S.Count);
    EXPECT_DOUBLE_EQ(D.ReadCounter(1), 2.0 * double(S.Counted));
    EXPECT_TRUE(std::isfinite(D.ReadCntSpeed(1)));
  }
}

// The driver's own samples, every 50 ms: the speed is the change over the last half second of
// them, 0 before there is half a second, and 0 again once there has been no good sample for
// longer than that.
TEST_F(DeviceTest, SpeedIsTheCountsChangeOverHalfASecondOfTheDriversOwnSamples) {
  Count(0);
  At(0.0);
  Driver D(Env());
  Start(D, 1.0);
  D.SetCntSpeedMultiplier(1, 0.5);
  // 400 counts per second.
  for (int Tick = 0; Tick <= 9; ++Tick) {
    At(Tick * 0.05);
    Count(Tick * 20);
    D.Tick();
    EXPECT_EQ(D.ReadCntSpeed(1), 0.0) << Tick;
  }
  At(0.5);
  Count(200);
  D.Tick();
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 200.0);
  // Between two samples the speed stays what they gave, wherever the count stands.
  At(0.52);
  Count(900);
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 200.0);
  D.SetCounterDirectionInverse(1, -1);
  for (int Tick = 11; Tick <= 20; ++Tick) {
    At(Tick * 0.05);
    Count(1100 + (Tick - 11) * 20);
    D.Tick();
  }
  // Over the last half second: 700 counts on to 900 before the turn, then 380 back.
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 0.5 * (700 - 380) / 0.5);
  // A still counter reads 0, not -0.
  for (int Tick = 21; Tick <= 31; ++Tick) {
    At(Tick * 0.05);
    D.Tick();
  }
  EXPECT_EQ(D.ReadCntSpeed(1), 0.0);
  EXPECT_FALSE(std::signbit(D.ReadCntSpeed(1)));
}

// Swap while the counter moves: the speed is the reading's change, also over a span that
// began before the direction was turned.
TEST_F(DeviceTest, SpeedJustAfterSwapIsTheReadingsChange) {
  const struct {
    const char* Name;
    bool InverseFirst; // the direction before the turn
    uint64_t Final;    // the count 0.5 s after 0, 100 of it before the turn at 0.35 s
    double Moved;      // the reading's change over those 0.5 s
  } Cases[] = {{"swapped, back to where it was", false, 200, 0.0},
               {"swapped, further back", false, 300, -100.0},
               {"unswapped, back to where it was", true, 200, 0.0},
               {"unswapped, further on", true, 300, 100.0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Count(0);
    At(0.0);
    Driver D(Env());
    Start(D);
    D.SetCounterDirectionInverse(1, C.InverseFirst ? -1 : 0);
    D.Tick();
    At(0.35);
    Count(100);
    D.Tick();
    D.SetCounterDirectionInverse(1, C.InverseFirst ? 0 : -1);
    At(0.5);
    Count(C.Final);
    D.Tick();
    EXPECT_DOUBLE_EQ(D.ReadCounter(1), C.Moved);
    EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), C.Moved / 0.5);
  }
}

// A trend view that reads far more often than the window does changes no one's speed: both
// come from the driver's own timed samples.
TEST_F(DeviceTest, SpeedDoesNotDependOnHowOftenItIsRead) {
  Count(1000);
  At(0.0);
  Driver Often(Env());
  Driver Seldom(Env());
  Start(Often);
  Start(Seldom);
  Often.Tick(), Seldom.Tick();
  for (int Ms = 1; Ms <= 3000; ++Ms) {
    At(Ms / 1000.0);
    Count(1000 + 3 * Ms); // 3000 counts per second
    if (Ms % 50 == 0)
      Often.Tick(), Seldom.Tick();
    Often.ReadCounter(1);
    if (Ms % 300 == 0)
      Seldom.ReadCounterPhysValue(1);
    if (Ms % 500 == 0) {
      SCOPED_TRACE(Ms);
      EXPECT_NEAR(Seldom.ReadCntSpeed(1), 3000.0, 1e-6);
      EXPECT_NEAR(Often.ReadCntSpeed(1), 3000.0, 1e-6);
    }
  }
}

TEST_F(DeviceTest, CounterTwoIsCountOneOrReadsZero) {
  Driver One(Env());
  Start(One);
  Count(77);
  EXPECT_EQ(One.ReadCounterPhysValue(2), 0);
  EXPECT_EQ(One.ReadCounter(2), 0.0);
  One.SetCounter(2, 4.0);
  EXPECT_EQ(One.ReadCounter(2), 4.0);

  AddDevice("counter1", 2);
  Vars["ZELKDRV_DEVICE"] = "counter1";
  Attr("counter1", "count1/count", "10");
  Driver Two(Env());
  Start(Two);
  Attr("counter1", "count1/count", "30");
  EXPECT_DOUBLE_EQ(Two.ReadCounter(2), 20 * 0.0001);
  EXPECT_EQ(Two.ReadCounterPhysValue(2), 30);
  EXPECT_EQ(Two.ReadCounterPhysValue(1), 0);
}

// What a count file may hold besides a count: the last good reading holds, nothing non-finite
// comes out, the card stays, stderr says it once; the next good count goes on from there.
TEST_F(DeviceTest, AFileWithoutACountKeepsTheLastReading) {
  const struct {
    const char* Name;
    std::string Text;
  } Cases[] = {{"letters", "abc\n"},
               {"empty", ""},
               {"a number then more", "12abc\n"},
               {"negative", "-5\n"},
               {"too long", std::string(40, '7') + "\n"},
               {"two lines", "5\n6\n"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Err.str("");
    Count(100);
    At(0.0);
    Driver D(Env());
    Start(D, 0.5);
    At(0.2);
    Count(140);
    ASSERT_EQ(D.ReadCounter(1), 20.0);
    const double Speed = D.ReadCntSpeed(1);
    Attr("counter0", "count0/count", C.Text, false);
    for (int I = 0; I < 3; ++I) {
      At(0.3 + I * 0.1);
      EXPECT_EQ(D.ReadCounter(1), 20.0);
      EXPECT_EQ(D.ReadCounterPhysValue(1), 140);
      EXPECT_EQ(D.ReadCntSpeed(1), Speed);
      EXPECT_NE(D.IsCardOK(), 0);
    }
    EXPECT_EQ(Said("holds no count"), 1) << Err.str();
    Count(150);
    EXPECT_EQ(D.ReadCounter(1), 25.0);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 150);
  }
}

// A fault that comes and goes is said when it first comes; the times it came after that are
// said once it has been away for ten minutes, as over, also where it stopped before the first
// ten minutes were out, and no more after that while it stays away.
TEST_F(DeviceTest, TheTimesAFaultCameAreSaidWhenTheQuietMinutesAreOverThoughItStopped) {
  Count(100);
  At(0.0);
  Driver D(Env());
  Start(D);
  // Garbage at every other sample for three minutes, then good counts for twelve.
  for (int Tick = 1; Tick <= 20 * 60 * 15; ++Tick) {
    At(Tick * 0.05);
    if (Tick <= 20 * 60 * 3)
      Attr("counter0", "count0/count", Tick % 2 == 1 ? "abc" : "100");
    D.Tick();
  }
  EXPECT_EQ(Said("count0/count holds no count (\"abc\\n\"); the last reading holds"), 2)
      << Err.str();
  EXPECT_EQ(Said("(1799 more times since it was last said; over: not seen for 10 minutes)"), 1)
      << Err.str();
}

// A count whose read fails (a driver's I/O error) is no gone device: the card stays, the last
// reading holds, and the failure is said once, not as a card going and coming back at every read.
TEST_F(DeviceTest, ACountThatFailsToReadKeepsTheCardAndIsSaidOnce) {
  const std::string File = Device() + "/count0/count";
  std::filesystem::remove(File);
  // Reading the memory of a process at address 0 fails with EIO.
  std::filesystem::create_symlink("/proc/self/mem", File);
  Driver D(Env());
  Start(D);
  for (int I = 0; I < 3; ++I) {
    At(0.1 * I);
    EXPECT_EQ(D.ReadCounter(1), 0.0);
    EXPECT_NE(D.IsCardOK(), 0);
  }
  EXPECT_EQ(Said("the card has gone"), 0) << Err.str();
  EXPECT_EQ(Said("is back;"), 0) << Err.str();
  EXPECT_EQ(Said("cannot be read"), 1) << Err.str();
}

TEST_F(DeviceTest, AVanishedDeviceIsNoCardUntilItIsBackThenTheReadingGoesOn) {
  Count(500);
  At(0.0);
  Driver D(Env());
  Start(D, 0.5);
  D.Tick();
  At(0.5);
  Count(540);
  D.Tick();
  ASSERT_EQ(D.ReadCounter(1), 20.0);
  ASSERT_NE(D.ReadCntSpeed(1), 0.0);

  RemoveDevice();
  for (int I = 0; I < 3; ++I) {
    At(0.55 + I * 0.05);
    D.Tick();
    EXPECT_EQ(D.ReadCounter(1), 20.0);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 540);
    EXPECT_EQ(D.ReadCntSpeed(1), 0.0);
    EXPECT_EQ(D.IsCardOK(), 0);
  }
  EXPECT_EQ(Said("the card has gone"), 1) << Err.str();

  // Plugged in again with a count of its own: no jump, and the reading moves from there.
  AddDevice();
  Count(7);
  At(0.7);
  D.Tick();
  EXPECT_NE(D.IsCardOK(), 0);
  EXPECT_EQ(D.ReadCounter(1), 20.0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 7);
  EXPECT_EQ(Said("is back;"), 1) << Err.str();
  At(1.2);
  Count(27);
  D.Tick();
  EXPECT_EQ(D.ReadCounter(1), 30.0);
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 0.5 * 20 / 0.5);
}

// The card's side: a count that starts afresh (the chips reloaded, the device plugged in again)
// comes in a new epoch, both counters alike, so that its step from the old count is no movement.
TEST_F(DeviceTest, TheEpochChangesWhenTheCountStartsAfresh) {
  using zelkdrv::ReadResult;
  zelkdrv::Messages Say(Err, [this] { return Now; });
  zelkdrv::CardChoice Choice;
  Choice.Folder = Device();
  Choice.Devices = Dir + "/bus/counter/devices";
  zelkdrv::SysfsCounter Card(
      Choice, [this] { return Now; }, Say);
  std::string Why;
  ASSERT_TRUE(Card.Open(Why)) << Why;
  zelkdrv::Sample First, Again, Reloaded, Gone, Back, Second;
  ASSERT_EQ(Card.Read(1, First), ReadResult::Good);
  Count(5);
  ASSERT_EQ(Card.Read(1, Again), ReadResult::Good);
  EXPECT_EQ(Again.Epoch, First.Epoch);
  Card.Reload();
  ASSERT_EQ(Card.Read(1, Reloaded), ReadResult::Good);
  EXPECT_NE(Reloaded.Epoch, First.Epoch);
  RemoveDevice();
  ASSERT_EQ(Card.Read(1, Gone), ReadResult::Gone);
  AddDevice();
  ASSERT_EQ(Card.Read(1, Back), ReadResult::Good);
  EXPECT_NE(Back.Epoch, Reloaded.Epoch);
  EXPECT_NE(Back.Epoch, First.Epoch);
  ASSERT_EQ(Card.Read(2, Second), ReadResult::Good);
  EXPECT_EQ(Second.Epoch, Back.Epoch);
}

TEST_F(DeviceTest, EnableIsWrittenWhereTheRightsAllow) {
  Attr("counter0", "count0/enable", "0");
  Driver D(Env());
  D.CreateDriver(0);
  D.EnableCounter(1, -1);
  EXPECT_EQ(AttrText("counter0", "count0/enable"), "1\n");
  D.EnableCounter(1, 0);
  EXPECT_EQ(AttrText("counter0", "count0/enable"), "0\n");
  D.EnableIO(-1);
  EXPECT_EQ(AttrText("counter0", "count0/enable"), "1\n");
  EXPECT_EQ(Err.str().find("disabled"), std::string::npos) << Err.str();
}

// A device that comes back, as interrupt-cnt does after an unbind and a bind, starts with an
// enable of its own: the one last asked for is written again, and where this user may not
// write it, the counter is said to be disabled. Run as the tree's owner, an ordinary user.
TEST_F(DeviceTest, ADeviceThatComesBackGetsTheEnableLastAskedFor) {
  using Ask = void (*)(Driver&);
  const struct {
    const char* Name;
    Ask Before, WhileGone;
    const char* BackWith; // enable as the device comes back
    bool ReadOnly;
    const char* Enable; // enable once it is read again
    int Disabled;       // lines saying the counter is disabled
  } Cases[] = {
      {"enabled", [](Driver& D) { D.EnableCounter(1, -1); }, nullptr, "0", false, "1\n", 0},
      {"disabled", [](Driver& D) { D.EnableCounter(1, 0); }, nullptr, "1", false, "0\n", 0},
      {"enabled by EnableIO", [](Driver& D) { D.EnableCounter(1, 0), D.EnableIO(-1); }, nullptr,
       "0", false, "1\n", 0},
      {"disabled while gone", nullptr, [](Driver& D) { D.EnableCounter(1, 0); }, "1", false, "0\n",
       0},
      {"enabled, not writable", [](Driver& D) { D.EnableCounter(1, -1); }, nullptr, "0", true,
       "0\n", 1},
  };
  // Root gives the tree to the user the child drops to.
  if (::geteuid() == 0) {
    for (const auto& Entry : fs::recursive_directory_iterator(Dir))
      ASSERT_EQ(::lchown(Entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(Dir.c_str(), 65534, 65534), 0);
  }
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Report = InChild(AsOrdinaryUser, [&] {
      Err.str("");
      Driver D(Env());
      Start(D);
      if (C.Before)
        C.Before(D);
      RemoveDevice();
      D.ReadCounter(1);
      if (C.WhileGone)
        C.WhileGone(D);
      AddDevice();
      Attr("counter0", "count0/enable", C.BackWith);
      if (C.ReadOnly && ::chmod((Device() + "/count0/enable").c_str(), 0444) != 0)
        return std::string("error: chmod");
      const int16_t Ok = D.IsCardOK();
      D.ReadCounter(1);
      return std::to_string(Ok) + " " + std::to_string(Said("is back;")) + " " +
             std::to_string(Said("the counter is disabled and does not count: " + Dir +
                                 "/bus/counter/devices/counter0/count0/enable reads 0")) +
             "\n" + AttrText("counter0", "count0/enable") + Err.str();
    });
    if (Report.rfind("skip:", 0) == 0)
      GTEST_SKIP() << Report;
    EXPECT_EQ(Report.substr(0, Report.find('\n')), "-1 1 " + std::to_string(C.Disabled)) << Report;
    EXPECT_EQ(Report.substr(Report.find('\n') + 1, std::string(C.Enable).size()), C.Enable)
        << Report;
  }
}

// Every attribute belongs to root: an ordinary user reads the count but cannot enable it.
TEST_F(DeviceTest, ACounterThatCannotBeEnabledStillReadsAndSaysHowToGetTheRights) {
  Attr("counter0", "count0/enable", "0");
  // Read-only also for a developer who runs the tests as the files' owner.
  ASSERT_EQ(::chmod((Device() + "/count0/enable").c_str(), 0444), 0);
  Count(10);
  const std::string Report = InChild(AsOrdinaryUser, [&] {
    Driver D(Env());
    Start(D);
    D.EnableCounter(1, -1);
    return std::to_string(D.IsCardOK()) + " " + std::to_string(D.ReadCounterPhysValue(1)) + "\n" +
           Err.str();
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  EXPECT_EQ(Report.substr(0, Report.find('\n')), "-1 10");
  EXPECT_EQ(AttrText("counter0", "count0/enable"), "0\n");
  const std::string Enable = Dir + "/bus/counter/devices/counter0/count0/enable reads 0";
  EXPECT_NE(Report.find("disabled"), std::string::npos) << Report;
  EXPECT_EQ(Report.find(Enable), Report.rfind(Enable)) << "said once: " << Report;
  EXPECT_NE(Report.find(Enable), std::string::npos) << Report;
  EXPECT_NE(Report.find("60-countertest-counter.rules"), std::string::npos) << Report;
}

// An enable this user may neither read nor write is still an enable, not a count without one:
// it is said once, with the file and what gives the right back, and tried again at each sample
// until the right comes; then it is written, which is said once too. Run as the tree's owner,
// an ordinary user.
TEST_F(DeviceTest, AnEnableThatCannotBeOpenedIsSaidAndTriedAgainUntilItCan) {
  const std::string Enable = Device() + "/count0/enable";
  Attr("counter0", "count0/enable", "0");
  if (::geteuid() == 0) {
    for (const auto& Entry : fs::recursive_directory_iterator(Dir))
      ASSERT_EQ(::lchown(Entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(Dir.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(Enable.c_str(), 0), 0);
  const std::string Report = InChild(AsOrdinaryUser, [&] {
    At(0.0);
    Driver D(Env());
    Start(D);
    for (int Tick = 1; Tick <= 20; ++Tick) {
      // The right comes back halfway.
      if (Tick == 10 && ::chmod(Enable.c_str(), 0644) != 0)
        return std::string("error: chmod");
      At(Tick * 0.05);
      D.Tick();
    }
    return Err.str();
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  EXPECT_EQ(AttrText("counter0", "count0/enable"), "1\n") << Report;
  const std::string Named = Dir + "/bus/counter/devices/counter0/count0/enable";
  const auto Lines = [&Report](const std::string& Text) {
    int N = 0;
    for (auto At = Report.find(Text); At != std::string::npos; At = Report.find(Text, At + 1))
      ++N;
    return N;
  };
  EXPECT_EQ(Lines("cannot read " + Named + " (Permission denied; " + zelkdrv::ReadRightsHint), 1)
      << Report;
  EXPECT_EQ(Lines(Named + " is 1 now: the counter counts"), 1) << Report;
}

// Every attribute is everyone's to read unless something took that right: a count, ceiling or
// floor that cannot be read says which file and how root gives the right back, not the udev
// rule, which grants only the writing of enable. Without its count there is no card; without
// its ceiling the count is taken at its driver's width.
TEST_F(DeviceTest, AnUnreadableAttributeSaysWhichAndWhatGivesTheRight) {
  const struct {
    const char* File;
    const char* Report;
  } Cases[] = {{"count", "0 0"}, {"ceiling", "-1 10"}, {"floor", "-1 10"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    RemoveDevice();
    AddDevice();
    Attr("counter0", "count0/ceiling", "255");
    Attr("counter0", "count0/floor", "0");
    Count(10);
    ASSERT_EQ(::chmod((Device() + "/count0/" + C.File).c_str(), 0200), 0);
    const std::string Named = Dir + "/bus/counter/devices/counter0/count0/" + C.File;
    const std::string Report = InChild(AsOrdinaryUser, [&] {
      Driver D(Env());
      Start(D);
      return std::to_string(D.IsCardOK()) + " " + std::to_string(D.ReadCounterPhysValue(1)) + "\n" +
             Err.str();
    });
    if (Report.rfind("skip:", 0) == 0)
      GTEST_SKIP() << Report;
    EXPECT_EQ(Report.substr(0, Report.find('\n')), C.Report);
    EXPECT_NE(Report.find(Named + ": Permission denied; the kernel lets everyone read a counter "
                                  "device's attributes"),
              std::string::npos)
        << Report;
    EXPECT_NE(Report.find("chmod a+r"), std::string::npos) << Report;
    EXPECT_EQ(Report.find("gives a group these rights"), std::string::npos) << Report;
  }
}

// A folder named by the user may hold anything: a pipe must not hang the driver.
TEST_F(DeviceTest, ACountThatIsNoFileIsNoCard) {
  const std::string Count = Device() + "/count0/count";
  for (const char* Kind : {"pipe", "folder"}) {
    SCOPED_TRACE(Kind);
    Err.str("");
    fs::remove_all(Count);
    if (std::string(Kind) == "pipe")
      ASSERT_EQ(::mkfifo(Count.c_str(), 0644), 0);
    else
      fs::create_directory(Count);
    Driver D(Env());
    Start(D);
    EXPECT_EQ(D.IsCardOK(), 0);
    EXPECT_EQ(Said("count0/count: not an attribute file"), 1) << Err.str();
  }
}

// Clear while the ceiling is no ceiling says so by the rule of every fault: once, then, after
// ten minutes, with how often it came meanwhile (a good ceiling in between ends one time).
TEST_F(DeviceTest, ABadCeilingIsSaidOnceThenOnlyAfterTenMinutes) {
  for (const char* Bad : {"0", "abc", ""}) {
    SCOPED_TRACE(Bad);
    Err.str("");
    Attr("counter0", "count0/ceiling", Bad);
    At(0.0);
    Driver D(Env());
    Start(D);
    for (int I = 0; I < 3; ++I)
      D.LoadZelkIoCardChips(-1, 0, 0);
    EXPECT_EQ(Said("count0/ceiling"), 1) << Err.str();
    Attr("counter0", "count0/ceiling", "255");
    D.LoadZelkIoCardChips(-1, 0, 0);
    Attr("counter0", "count0/ceiling", Bad);
    D.LoadZelkIoCardChips(-1, 0, 0);
    At(599.0);
    D.LoadZelkIoCardChips(-1, 0, 0);
    EXPECT_EQ(Said("count0/ceiling"), 1) << Err.str();
    At(600.0);
    D.LoadZelkIoCardChips(-1, 0, 0);
    EXPECT_EQ(Said("count0/ceiling"), 2) << Err.str();
    EXPECT_EQ(Said("(1 more time since it was last said)"), 1) << Err.str();
  }
}

TEST_F(DeviceTest, AnUnusableCountOneIsSaidOnce) {
  fs::create_directories(Device() + "/count1/count");
  Driver D(Env());
  Start(D);
  for (int I = 0; I < 3; ++I)
    D.LoadZelkIoCardChips(-1, 0, 0);
  EXPECT_EQ(D.ReadCounterPhysValue(2), 0);
  EXPECT_EQ(Said("counter 2 reads 0: " + Dir +
                 "/bus/counter/devices/counter0/count1/count: not an attribute file"),
            1)
      << Err.str();
}

// Clear while the card is gone says nothing new. Once it has been back, its going again is said
// by the rule of every fault: after ten minutes, with how often it went meanwhile.
TEST_F(DeviceTest, AGoneCardIsSaidOnceUntilItIsBack) {
  At(0.0);
  Driver D(Env());
  Start(D);
  RemoveDevice();
  EXPECT_EQ(D.IsCardOK(), 0);
  for (int I = 0; I < 3; ++I) {
    D.LoadZelkIoCardChips(-1, 0, 0);
    D.ReadCounter(1);
  }
  EXPECT_EQ(Said("the card has gone"), 1) << Err.str();

  // Back by a Clear, then gone again.
  AddDevice();
  D.LoadZelkIoCardChips(-1, 0, 0);
  EXPECT_NE(D.IsCardOK(), 0);
  EXPECT_EQ(Said("is back;"), 1) << Err.str();
  RemoveDevice();
  D.LoadZelkIoCardChips(-1, 0, 0);
  D.LoadZelkIoCardChips(-1, 0, 0);
  EXPECT_EQ(D.IsCardOK(), 0);
  EXPECT_EQ(Said("the card has gone"), 1) << Err.str();
  At(600.0);
  EXPECT_EQ(D.LoadZelkIoCardChips(-1, 0, 0), 0);
  EXPECT_EQ(Said("the card has gone"), 2) << Err.str();
  EXPECT_EQ(Said("(1 more time since it was last said)"), 1) << Err.str();
}

// Every attribute is a regular file; anything else in its place is not read, and the card
// still counts. A ceiling or floor that is none is said once, as is an enable that cannot be
// written.
TEST_F(DeviceTest, AnAttributeThatIsNoFileIsLeftAlone) {
  const struct {
    const char* File;
    const char* Kind;
    bool Says; // that it is not an attribute file
  } Cases[] = {{"ceiling", "pipe", true},  {"ceiling", "folder", true}, {"ceiling", "zero", true},
               {"floor", "pipe", true},    {"floor", "zero", true},     {"enable", "pipe", true},
               {"enable", "folder", true}, {"name", "zero", false},     {"name", "pipe", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + " " + C.Kind);
    RemoveDevice();
    AddDevice();
    Attr("counter0", "count0/ceiling", "255");
    const std::string File = Device() + (std::string(C.File) == "name" ? "/" : "/count0/") + C.File;
    fs::remove(File);
    if (std::string(C.Kind) == "pipe")
      ASSERT_EQ(::mkfifo(File.c_str(), 0644), 0);
    else if (std::string(C.Kind) == "folder")
      fs::create_directory(File);
    else
      fs::create_symlink("/dev/zero", File);
    Err.str("");
    Count(10);
    Driver D(Env());
    Start(D);
    D.LoadZelkIoCardChips(-1, 0, 0);
    D.EnableIO(-1);
    EXPECT_NE(D.IsCardOK(), 0);
    Count(30);
    EXPECT_EQ(D.ReadCounter(1), 20.0);
    const std::string Shown = Dir + "/bus/counter/devices/counter0" +
                              (std::string(C.File) == "name" ? "/" : "/count0/") + C.File +
                              ": not an attribute file";
    EXPECT_EQ(Said(Shown), C.Says ? 1 : 0) << Err.str();
    EXPECT_EQ(Err.str().find('\0'), std::string::npos) << Err.str();
  }
}

// Clear reloads the card: the device is read afresh (a new ceiling included), the reading
// starts again at 0, and the multipliers and the direction survive.
TEST_F(DeviceTest, LoadingTheChipsRereadsTheDeviceAndKeepsTheDriverSettings) {
  Count(100);
  Driver D(Env());
  Start(D, 0.5);
  D.SetCounterDirectionInverse(1, -1);
  Count(120);
  ASSERT_EQ(D.ReadCounter(1), -10.0);

  Attr("counter0", "count0/ceiling", "255");
  Count(250);
  EXPECT_NE(D.LoadZelkIoCardChips(-1, 0, 0), 0);
  EXPECT_EQ(D.ReadCounter(1), 0.0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 250);
  Count(4); // past the new ceiling: ten counts forward
  EXPECT_EQ(D.ReadCounter(1), -5.0);
}

} // namespace

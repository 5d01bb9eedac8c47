// The simulated card through the driver's twelve functions, on a clock moved by hand.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simconfig.h"
#include "sysfs_tree.h"

namespace {

using zelkdrv::Driver;
using zelkdrv::SimConfig;

constexpr double Multiplier = 0.071439;

class SimCardTest : public SysfsTreeTest {
protected:
  void SetUp() override {
    SysfsTreeTest::SetUp();
    Vars["ZELKDRV_DEVICE"] = "sim";
  }

  // The card's settings, as the variables that give them.
  void Configure(const SimConfig& Config) {
    Vars["ZELKDRV_NO_CARD"] = Config.CardPresent ? "0" : "1";
    Vars["ZELKDRV_RATE"] = std::to_string(Config.Rate);
    Vars["ZELKDRV_START_RAW"] = std::to_string(Config.StartRaw);
    Vars["ZELKDRV_JUMP_EVERY"] = std::to_string(Config.JumpEvery);
  }

  // The start sequence countertest runs, at time 0.
  void Start(Driver& Card, const SimConfig& Config, double Mult = 1.0, bool Inverse = false) {
    At(0.0);
    Configure(Config);
    Card.CreateDriver(0);
    Card.SetCounterDirectionInverse(1, Inverse ? -1 : 0);
    Card.SetCounterMultiplier(1, Mult);
    Card.SetCntSpeedMultiplier(1, Mult);
    Card.EnableCounter(1, -1);
    Card.EnableCounter(2, -1);
    Card.SetCounter(2, 0.0);
    Card.SetCounter(1, 0.0);
  }

  static SimConfig Rate(double CountsPerSecond) {
    SimConfig Config;
    Config.Rate = CountsPerSecond;
    return Config;
  }
};

TEST_F(SimCardTest, AnswersHarmlesslyBeforeTheDriverIsCreated) {
  Driver Card(Env());
  At(1.0);
  EXPECT_FALSE(Card.IsCardOK());
  EXPECT_FALSE(Card.EnableCounter(1, -1));
  EXPECT_FALSE(Card.SetCounterMultiplier(1, 1000.0));
  EXPECT_FALSE(Card.SetCntSpeedMultiplier(1, 1000.0));
  EXPECT_FALSE(Card.SetCounterDirectionInverse(1, -1));
  EXPECT_FALSE(Card.SetCounter(1, 42.0));
  EXPECT_FALSE(Card.LoadZelkIoCardChips(-1, 0, 0));
  EXPECT_FALSE(Card.EnableIO(-1));
  EXPECT_EQ(Card.ReadCounter(1), 0.0);
  EXPECT_EQ(Card.ReadCntSpeed(1), 0.0);
  EXPECT_EQ(Card.ReadCounterPhysValue(1), 0);

  // Nothing sent before creation sticks: a fresh driver counts unscaled, forward, from 0.
  Configure(Rate(1000.0));
  Card.CreateDriver(0);
  EXPECT_TRUE(Card.IsCardOK());
  EXPECT_TRUE(Card.EnableCounter(1, -1));
  At(1.2);
  EXPECT_GT(Card.ReadCounter(1), 100.0);
  EXPECT_LT(Card.ReadCounter(1), 200.0);
  EXPECT_EQ(Card.ReadCounter(1), Card.ReadCounterPhysValue(1));
}

TEST_F(SimCardTest, WithoutACardEverythingReadsZero) {
  Driver Card(Env());
  SimConfig Config;
  Config.CardPresent = false;
  Config.StartRaw = 12345;
  Start(Card, Config);
  At(0.5);
  EXPECT_FALSE(Card.IsCardOK());
  EXPECT_EQ(Said("zelkdrv: no card: the simulated card with ZELKDRV_NO_CARD=1"), 1) << Err.str();
  EXPECT_FALSE(Card.SetCounter(1, 3.0));
  EXPECT_EQ(Card.ReadCounter(1), 0.0);
  EXPECT_EQ(Card.ReadCntSpeed(1), 0.0);
  EXPECT_EQ(Card.ReadCounterPhysValue(1), 0);
}

TEST_F(SimCardTest, CreatingAgainKeepsTheRunningDriver) {
  Driver Card(Env());
  Start(Card, Rate(1000.0));
  At(0.3);
  const double Reading = Card.ReadCounter(1);
  SimConfig NoCard;
  NoCard.CardPresent = false;
  Configure(NoCard);
  Card.CreateDriver(0);
  EXPECT_TRUE(Card.IsCardOK());
  EXPECT_EQ(Card.ReadCounter(1), Reading);
}

TEST_F(SimCardTest, CountersOtherThanOneAndTwoAreIgnored) {
  Driver Card(Env());
  Start(Card, Rate(1000.0));
  At(0.3);
  const double Reading = Card.ReadCounter(1);
  const int32_t Raw = Card.ReadCounterPhysValue(1);
  for (int32_t Counter : {0, 3, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(Counter);
    EXPECT_FALSE(Card.EnableCounter(Counter, 0));
    EXPECT_FALSE(Card.SetCounterMultiplier(Counter, 2.0));
    EXPECT_FALSE(Card.SetCntSpeedMultiplier(Counter, 2.0));
    EXPECT_FALSE(Card.SetCounterDirectionInverse(Counter, -1));
    EXPECT_FALSE(Card.SetCounter(Counter, 99.0));
    EXPECT_EQ(Card.ReadCounter(Counter), 0.0);
    EXPECT_EQ(Card.ReadCntSpeed(Counter), 0.0);
    EXPECT_EQ(Card.ReadCounterPhysValue(Counter), 0);
  }
  EXPECT_EQ(Card.ReadCounter(1), Reading);
  EXPECT_EQ(Card.ReadCounterPhysValue(1), Raw);
}

TEST_F(SimCardTest, AxisSwingsBackAndForthWithPauses) {
  const double Rate = 1000.0;
  const double Amplitude = Rate * 3.0 / std::numbers::pi;
  Driver Card(Env());
  // Jumps of the raw count every half second, which neither the reading nor the speed shows.
  Start(Card, SimConfig{true, Rate, 0, 0.5});
  int32_t LastRaw = Card.ReadCounterPhysValue(1);
  int Jumps = 0;

  double Low = 0, High = 0, FastestUp = 0, FastestDown = 0;
  double Previous = 0, StillSince = 0, LongestStill = 0;
  for (int Step = 1; Step <= 1600; ++Step) { // two cycles in steps of 10 ms
    At(Step * 0.01);
    const double Reading = Card.ReadCounter(1);
    const double Speed = Card.ReadCntSpeed(1);
    Low = std::min(Low, Reading);
    High = std::max(High, Reading);
    FastestUp = std::max(FastestUp, Speed);
    FastestDown = std::min(FastestDown, Speed);
    EXPECT_LE(std::abs(Reading - Previous), Rate * 0.01 + 1) << "a step, not a jump, at " << Step;
    EXPECT_LE(std::abs(Speed), Rate * 1.02) << Step;
    const int32_t Raw = Card.ReadCounterPhysValue(1);
    Jumps += std::abs(Raw - LastRaw) >= 4096 - Rate * 0.01 - 1;
    LastRaw = Raw;
    if (Reading != Previous || Speed != 0.0)
      StillSince = Step * 0.01;
    LongestStill = std::max(LongestStill, Step * 0.01 - StillSince);
    Previous = Reading;
  }
  // From the middle of the swing, out to both ends of it.
  EXPECT_NEAR(High, Amplitude, 2.0);
  EXPECT_NEAR(Low, -Amplitude, 2.0);
  // The speed is the change over the last half second, in whole counts: at the top of the
  // stroke's sine, 1.1 % below its peak.
  EXPECT_NEAR(FastestUp, Rate, Rate * 0.02);
  EXPECT_NEAR(FastestDown, -Rate, Rate * 0.02);
  // A pause of a second, still for its last half: the speed's span ends in the stroke before.
  // Its count stops a little before the pause; the samples come every 50 ms.
  EXPECT_NEAR(LongestStill, 0.5, 0.1);
  EXPECT_EQ(Jumps, 32); // 16 s, one every half second
}

struct ScaleCase {
  double Mult;
  bool Inverse;
  const char* Name;
};

void PrintTo(const ScaleCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class SpeedAgreementTest : public SimCardTest, public ::testing::WithParamInterface<ScaleCase> {};

// Integrating the speed from one pause of the axis to another gives the reading's change over
// that time.
TEST_P(SpeedAgreementTest, SpeedIsTheRateOfChangeOfTheReading) {
  const auto [Mult, Inverse, Name] = GetParam();
  Driver Card(Env());
  Start(Card, Rate(800.0), Mult, Inverse);

  const struct { double From, To; } Stretches[] = {{2.0, 6.0}, {6.2, 10.1}, {1.9, 10.3}};
  for (const auto& S : Stretches) {
    SCOPED_TRACE(::testing::Message() << S.From << " s to " << S.To << " s");
    const double Step = 0.001;
    // The window's 300 ms poll of the raw count, the last one before the stretch.
    At(S.From - 0.15);
    Card.ReadCounterPhysValue(1);
    At(S.From);
    const double Begin = Card.ReadCounter(1);
    double Integral = 0, LastSpeed = Card.ReadCntSpeed(1);
    for (double T = S.From + Step; T <= S.To + Step / 2; T += Step) {
      At(T);
      const double Speed = Card.ReadCntSpeed(1);
      Integral += (Speed + LastSpeed) / 2 * Step;
      LastSpeed = Speed;
    }
    const double Change = Card.ReadCounter(1) - Begin;
    // Whole counts only: up to one count of difference, plus the integration's own error.
    EXPECT_NEAR(Change, Integral, 1.05 * std::abs(Mult));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, SpeedAgreementTest,
                         ::testing::Values(ScaleCase{1.0, false, "Unscaled"},
                                           ScaleCase{Multiplier, false, "Scaled"},
                                           ScaleCase{Multiplier, true, "ScaledInverse"},
                                           ScaleCase{-2.5, false, "Negative"},
                                           ScaleCase{-2.5, true, "NegativeInverse"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Twin cards on one clock: one counts plainly, the other under the setting being checked.
class TwinTest : public SimCardTest {
protected:
  Driver Plain{Env()};
  Driver Other{Env()};
  std::vector<double> Times{0.1, 0.7, 1.9, 3.2, 4.6, 6.1, 7.5, 8.3, 11.0};
};

TEST_F(TwinTest, ReadingAndSpeedAreScaledByTheirOwnMultipliers) {
  Start(Plain, Rate(1000.0));
  Start(Other, Rate(1000.0), Multiplier);
  Other.SetCntSpeedMultiplier(1, 3.0);
  for (double T : Times) {
    At(T);
    SCOPED_TRACE(T);
    EXPECT_DOUBLE_EQ(Other.ReadCounter(1), Plain.ReadCounter(1) * Multiplier);
    EXPECT_DOUBLE_EQ(Other.ReadCntSpeed(1), Plain.ReadCntSpeed(1) * 3.0);
    // The raw count is not scaled.
    EXPECT_EQ(Other.ReadCounterPhysValue(1), Plain.ReadCounterPhysValue(1));
  }
}

// The direction is the driver's: the card's raw count goes on as it stands.
TEST_F(TwinTest, InversionCountsTheReadingAndSpeedTheOtherWay) {
  Start(Plain, Rate(1000.0));
  Start(Other, Rate(1000.0), 1.0, true);
  for (double T : Times) {
    At(T);
    SCOPED_TRACE(T);
    EXPECT_EQ(Other.ReadCounter(1), -Plain.ReadCounter(1));
    EXPECT_EQ(Other.ReadCntSpeed(1), -Plain.ReadCntSpeed(1));
    EXPECT_EQ(Other.ReadCounterPhysValue(1), Plain.ReadCounterPhysValue(1));
  }
}

TEST_F(TwinTest, TurningTheDirectionMidwayCountsOnFromTheSameReading) {
  Start(Plain, Rate(1000.0));
  Start(Other, Rate(1000.0));
  At(0.6);
  const double Turn = Plain.ReadCounter(1);
  Other.SetCounterDirectionInverse(1, -1);
  EXPECT_EQ(Other.ReadCounter(1), Turn);
  for (double T : {0.9, 2.0, 5.5}) {
    At(T);
    EXPECT_EQ(Other.ReadCounter(1), Turn - (Plain.ReadCounter(1) - Turn)) << T;
  }
  Other.SetCounterDirectionInverse(1, 0);
  const double Back = Other.ReadCounter(1);
  const double PlainBack = Plain.ReadCounter(1);
  At(7.5);
  EXPECT_EQ(Other.ReadCounter(1) - Back, Plain.ReadCounter(1) - PlainBack);
}

TEST_F(TwinTest, ADisabledCounterDoesNotCount) {
  Start(Plain, Rate(1000.0));
  Start(Other, Rate(1000.0));
  At(0.2);
  const double Frozen = Other.ReadCounter(1);
  const int32_t FrozenRaw = Other.ReadCounterPhysValue(1);
  Other.EnableCounter(1, 0);
  // Half a second later, once the speed's span holds no movement any more.
  At(0.7);
  EXPECT_EQ(Other.ReadCounter(1), Frozen);
  EXPECT_EQ(Other.ReadCounterPhysValue(1), FrozenRaw);
  EXPECT_EQ(Other.ReadCntSpeed(1), 0.0);
  EXPECT_NE(Plain.ReadCntSpeed(1), 0.0);

  Other.EnableCounter(1, -1);
  const double Resume = Plain.ReadCounter(1);
  At(1.4);
  EXPECT_EQ(Other.ReadCounter(1) - Frozen, Plain.ReadCounter(1) - Resume);
}

TEST_F(SimCardTest, SetCounterMakesTheReadingTheValueGivenAndLeavesTheRawCount) {
  Driver Card(Env());
  Start(Card, Rate(1000.0), Multiplier);
  const struct { double T, Value; } Cases[] = {{0.4, 0.0}, {0.8, 12.5}, {1.2, -3.25}, {2.7, 1e9}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    At(C.T);
    const int32_t Raw = Card.ReadCounterPhysValue(1);
    Card.SetCounter(1, C.Value);
    EXPECT_EQ(Card.ReadCounter(1), C.Value);
    EXPECT_EQ(Card.ReadCounterPhysValue(1), Raw);
    At(C.T + 0.1);
    const int32_t Counted = Card.ReadCounterPhysValue(1) - Raw;
    EXPECT_NE(Counted, 0);
    EXPECT_DOUBLE_EQ(Card.ReadCounter(1), C.Value + Counted * Multiplier);
  }
}

// The calibration rule: NewFactor = OldFactor * (Measured / Counter) makes the counter read the
// measured length, since the driver scales the counts anew.
TEST_F(SimCardTest, ANewMultiplierRescalesTheCountSinceTheLastZeroing) {
  Driver Card(Env());
  Start(Card, Rate(1000.0), Multiplier);
  At(2.0);
  const double Counter = Card.ReadCounter(1);
  ASSERT_GT(Counter, 10.0);
  const double Measured = 50.0;
  Card.SetCounterMultiplier(1, Multiplier * (Measured / Counter));
  EXPECT_NEAR(Card.ReadCounter(1), Measured, 1e-9);
}

TEST_F(SimCardTest, RawCountWrapsAtThirtyTwoBits) {
  Driver Card(Env());
  SimConfig Config = Rate(1000.0);
  Config.StartRaw = INT32_MAX - 10;
  Start(Card, Config);

  EXPECT_EQ(Card.ReadCounterPhysValue(1), INT32_MAX - 10);
  bool Wrapped = false, WrappedBack = false;
  int32_t Previous = Card.ReadCounterPhysValue(1);
  for (int Step = 1; Step <= 800; ++Step) { // a whole cycle: forward past the top and back
    At(Step * 0.01);
    const int32_t Raw = Card.ReadCounterPhysValue(1);
    const int64_t Counted = static_cast<int64_t>(Card.ReadCounter(1));
    const int64_t Expected = Counted <= 10 ? INT32_MAX - 10 + Counted : INT32_MIN + Counted - 11;
    ASSERT_EQ(Raw, Expected) << "at step " << Step;
    Wrapped |= Previous > 0 && Raw < 0;
    WrappedBack |= Previous < 0 && Raw > 0;
    Previous = Raw;
  }
  EXPECT_TRUE(Wrapped);
  EXPECT_TRUE(WrappedBack);
}

TEST_F(SimCardTest, CounterTwoIsConfiguredButHasNothingConnected) {
  Driver Card(Env());
  Start(Card, Rate(1000.0));
  Card.SetCounterMultiplier(2, 0.0001);
  At(1.0);
  EXPECT_NE(Card.ReadCounter(1), 0.0);
  EXPECT_EQ(Card.ReadCounter(2), 0.0);
  EXPECT_EQ(Card.ReadCounterPhysValue(2), 0);
  EXPECT_TRUE(Card.SetCounter(2, 4.0));
  EXPECT_EQ(Card.ReadCounter(2), 4.0);
}

TEST_F(SimCardTest, JumpsGoUpAndBackDownAtTheirInterval) {
  Driver Card(Env());
  SimConfig Config = Rate(0.0); // a still axis: every change is a jump
  Config.StartRaw = -100;
  Config.JumpEvery = 2.0;
  Start(Card, Config);

  const struct {
    double T;
    int32_t Raw;
  } Cases[] = {{1.999, -100},      {2.0, -100 + 4096}, {3.999, -100 + 4096}, {4.0, -100},
               {6.5, -100 + 4096}, {8.0, -100},        {15.0, -100 + 4096}};
  for (const auto& C : Cases) {
    At(C.T);
    EXPECT_EQ(Card.ReadCounterPhysValue(1), C.Raw) << "at " << C.T << " s";
    EXPECT_EQ(Card.ReadCounter(1), 0.0) << "at " << C.T << " s";
    EXPECT_EQ(Card.ReadCntSpeed(1), 0.0);
  }
}

TEST_F(SimCardTest, NoJumpsUnlessAskedFor) {
  Driver Card(Env());
  Start(Card, Rate(0.0));
  for (double T : {1.0, 2.0, 4.0, 100.0}) {
    At(T);
    EXPECT_EQ(Card.ReadCounterPhysValue(1), 0) << T;
  }
}

TEST_F(SimCardTest, DefaultRateStaysUnderTheJumpMarkBetweenTwoPolls) {
  Driver Card(Env());
  Start(Card, SimConfig{});
  int32_t Previous = Card.ReadCounterPhysValue(1);
  int32_t Largest = 0;
  for (int Poll = 1; Poll <= 60; ++Poll) { // 18 s, over two cycles
    At(Poll * 0.3);
    const int32_t Raw = Card.ReadCounterPhysValue(1);
    Largest = std::max(Largest, std::abs(Raw - Previous));
    Previous = Raw;
  }
  EXPECT_GT(Largest, 0);
  EXPECT_LE(Largest, 100);
}

TEST_F(TwinTest, LoadingTheChipsClearsCountsButKeepsTheDriverSettings) {
  SimConfig Config = Rate(1000.0);
  Config.StartRaw = 777;
  Start(Plain, Config);
  Start(Other, Config, Multiplier, true);
  Other.EnableIO(-1);
  At(0.7);
  ASSERT_NE(Other.ReadCounterPhysValue(1), 777);

  EXPECT_TRUE(Other.LoadZelkIoCardChips(-1, 0, 0));
  EXPECT_EQ(Other.ReadCounterPhysValue(1), 777);
  EXPECT_EQ(Other.ReadCounter(1), 0.0);
  At(0.9);
  EXPECT_EQ(Other.ReadCounterPhysValue(1), 777) << "disabled until enabled again";

  // The rest of the Clear sequence, which sends neither multipliers nor direction again.
  Other.EnableCounter(1, -1);
  Other.EnableCounter(2, -1);
  Other.EnableIO(-1);
  Other.SetCounter(1, 0.0);
  const double From = Plain.ReadCounter(1);
  // Half a second after, the speed's span holds only what both counted.
  for (double T : {1.4, 2.9, 3.6}) {
    At(T);
    SCOPED_TRACE(T);
    const double Moved = Plain.ReadCounter(1) - From;
    EXPECT_EQ(Other.ReadCounterPhysValue(1) - 777, Moved);
    EXPECT_DOUBLE_EQ(Other.ReadCounter(1), -Moved * Multiplier);
    EXPECT_DOUBLE_EQ(Other.ReadCntSpeed(1), -Plain.ReadCntSpeed(1) * Multiplier);
  }
}

} // namespace

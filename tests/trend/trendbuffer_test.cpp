#include "trendbuffer.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TTrendSample At(double Time, double Reading, int32_t Raw = 0, double Speed = 0) {
  return {Time, Reading, Speed, Raw};
}

TEST(TrendBuffer, TheRingKeepsTheNewestSamplesOnly) {
  TTrendBuffer B(5);
  for (int I = 0; I < 8; ++I)
    B.Add(At(I, 10.0 * I));
  ASSERT_EQ(B.Size(), 5u);
  for (std::size_t I = 0; I < 5; ++I)
    EXPECT_EQ(B.At(I).Time, double(I + 3));
  const TTrendStats S = B.Reading(1000, 7);
  EXPECT_EQ(S.Minimum, 30.0); // the samples that went count no more
  EXPECT_EQ(S.Maximum, 70.0);
  EXPECT_EQ(S.Current, 70.0);
}

TEST(TrendBuffer, StatisticsCoverTheSpanEndingAtTheEndGiven) {
  TTrendBuffer B(100);
  const double Readings[] = {5, -3, 8, 2, 9, 1, 4, 7, 6, 0, 3};
  for (int I = 0; I <= 10; ++I)
    B.Add(At(I, Readings[I], 0, -Readings[I]));
  const struct {
    double Span, End;
    double Current, Minimum, Maximum;
  } Cases[] = {
      {3, 10, 3, 0, 7}, {10, 10, 3, -3, 9}, {0, 10, 3, 3, 3}, {2, 5, 1, 1, 9}, {1000, 4, 9, -3, 9},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "span " << C.Span << " to " << C.End);
    const TTrendStats R = B.Reading(C.Span, C.End);
    EXPECT_EQ(R.Current, C.Current);
    EXPECT_EQ(R.Minimum, C.Minimum);
    EXPECT_EQ(R.Maximum, C.Maximum);
    EXPECT_EQ(R.PeakToPeak(), C.Maximum - C.Minimum);
    const TTrendStats V = B.Speed(C.Span, C.End);
    EXPECT_EQ(V.Maximum, -C.Minimum);
  }
  EXPECT_TRUE(B.Reading(5, -1).Empty);
  EXPECT_TRUE(TTrendBuffer(4).Speed(10, 10).Empty);
}

// Jumps are changes of more than 100 counts between two samples, the shorter way round the
// 32-bit count, as the main window marks them.
TEST(TrendBuffer, JumpsAreMarkedWithTheirSizeAcrossThe32BitWrap) {
  const struct {
    int32_t From, To;
    int64_t Jump; // 0: none
  } Cases[] = {
      {0, 100, 0},
      {0, -100, 0},
      {0, 101, 101},
      {0, -101, -101},
      {-16, 16, 0},
      {INT32_MAX - 0xFF, INT32_MIN + 0x10, 0x110},
      {INT32_MIN + 0x10, INT32_MAX - 0xFF, -0x110},
      {0, INT32_MIN, INT32_MIN},
      {4096, 0, -4096},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.From << " to " << C.To);
    TTrendBuffer B(10);
    B.Add(At(1, 0, C.From));
    B.Add(At(2, 0, C.To));
    const std::vector<TTrendJump> J = B.Jumps(10, 2);
    if (C.Jump == 0) {
      EXPECT_TRUE(J.empty());
    } else {
      ASSERT_EQ(J.size(), 1u);
      EXPECT_EQ(J[0].Size, C.Jump);
      EXPECT_EQ(J[0].Time, 2.0);
    }
  }
}

// A jump counts where both its samples lie in the span, as a file of that span shows it: one
// whose earlier sample went, from the ring or out of the span, counts no more.
TEST(TrendBuffer, AJumpCountsOnlyWhereBothItsSamplesAreInTheSpan) {
  TTrendBuffer B(4);
  const int32_t Raws[] = {0, 4096, 4100, 0, 10, 4106};
  for (int I = 0; I < 6; ++I)
    B.Add(At(I, 0, Raws[I]));
  // Kept: samples 2..5, so the jumps at 3 and 5; the one at 1 went with its samples.
  const std::vector<TTrendJump> All = B.Jumps(100, 5);
  ASSERT_EQ(All.size(), 2u);
  EXPECT_EQ(All[0].Time, 3.0);
  EXPECT_EQ(All[0].From, 2.0);
  EXPECT_EQ(All[0].Size, -4100);
  EXPECT_EQ(All[1].Time, 5.0);
  const struct {
    double Span, End;
    std::size_t Jumps;
  } Cases[] = {
      {1, 5, 1},   // 4 and 5
      {2, 4, 1},   // 2 to 4 holds both samples of the jump at 3
      {1, 4, 0},   // 3 and 4: the jump at 3 came from 2, outside
      {0.5, 4, 0}, //
      {2.5, 5, 1}, // 2.5 to 5: the jump at 5 only
  };
  for (const auto& C : Cases)
    EXPECT_EQ(B.Jumps(C.Span, C.End).size(), C.Jumps) << C.Span << " s to " << C.End;
  B.Add(At(6, 0, 4106));
  B.Add(At(7, 0, 4106));
  EXPECT_EQ(B.Jumps(100, 7).size(), 1u); // sample 3 went: the jump at 3 with it
}

// A sample taken after the card came back continues no line: no jump is counted from the sample
// before the card went.
TEST(TrendBuffer, NoJumpIsCountedAcrossAGap) {
  TTrendBuffer B(10);
  B.Add(At(1, 0, 0));
  TTrendSample Back = At(5, 0, 5000);
  Back.AfterGap = true;
  B.Add(Back);
  B.Add(At(5.05, 0, 0));
  const std::vector<TTrendJump> J = B.Jumps(10, 5.05);
  ASSERT_EQ(J.size(), 1u);
  EXPECT_EQ(J[0].Time, 5.05);
  EXPECT_EQ(J[0].Size, -5000);
}

} // namespace

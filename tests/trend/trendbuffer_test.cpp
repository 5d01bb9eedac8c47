#include "trendbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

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

// The figures kept up to date as samples come and go are, after every sample, those computed
// afresh over the span ending at the newest one: as samples leave the span, leave the ring
// before they leave the span, come after a gap longer than the span, or come several at a time.
TEST(TrendSpan, FiguresKeptAsSamplesComeAndGoAreThoseOfTheSpanAfresh) {
  const struct {
    const char* Name;
    std::size_t Capacity;
    double Span;
    int Samples;
    std::size_t FollowEvery; // samples added between two updates of the span
    std::function<TTrendSample(int)> Sample;
  } Cases[] = {
      {"a wave, the span shorter than the ring", 100, 1, 300, 1,
       [](int I) {
         return At(I * 0.05, std::round(10 * std::sin(I / 7.0)), I % 9 == 0 ? 500 * I : 0,
                   -std::round(5 * std::cos(I / 3.0)));
       }},
      {"a wave, several samples a time", 100, 1, 300, 7,
       [](int I) {
         return At(I * 0.05, std::round(10 * std::sin(I / 7.0)), I % 9 == 0 ? 500 * I : 0, I % 5);
       }},
      {"plateaus: equal values in and out of the span", 50, 0.5, 200, 1,
       [](int I) { return At(I * 0.05, (I / 10) % 3, (I / 4) % 2 * 1000, -((I / 6) % 4)); }},
      {"the ring shorter than the span", 5, 10, 60, 1,
       [](int I) { return At(I * 0.05, (I * 37) % 11, (I % 3) * 150, (I * 13) % 7); }},
      {"the ring shorter than the span, several samples a time", 5, 10, 60, 4,
       [](int I) { return At(I * 0.05, (I * 37) % 11, (I % 3) * 150, (I * 13) % 7); }},
      {"a span of no time: the newest sample alone", 20, 0, 50, 1,
       [](int I) { return At(I * 0.05, I % 4, I % 2 * 200); }},
      {"gaps longer than the span: jumps across a gap count not", 100, 2, 200, 1,
       [](int I) {
         TTrendSample S = At(I * 0.05 + (I / 40) * 3.0, (I * 7) % 13,
                             (I % 40 == 0 ? 9000 : 0) + I % 2 * 300, I % 6);
         S.AfterGap = I > 0 && I % 40 == 0;
         return S;
       }},
      {"gaps shorter than the span", 100, 5, 200, 3,
       [](int I) {
         TTrendSample S =
             At(I * 0.05 + (I / 30) * 1.0, (I * 7) % 13, I % 30 == 0 ? 5000 : 0, -I % 6);
         S.AfterGap = I > 0 && I % 30 == 0;
         return S;
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTrendBuffer B(C.Capacity);
    TTrendSpan Span(C.Span);
    for (int I = 0; I < C.Samples; ++I) {
      B.Add(C.Sample(I));
      if ((I + 1) % C.FollowEvery != 0)
        continue;
      SCOPED_TRACE(testing::Message() << "after sample " << I);
      Span.Follow(B);
      const double End = B.At(B.Size() - 1).Time;
      EXPECT_EQ(Span.First(), B.Oldest() + B.FirstIn(C.Span, End));
      EXPECT_EQ(Span.End(), B.Added());
      const std::pair<TTrendStats, TTrendStats> Figures[] = {
          {Span.Reading(), B.Reading(C.Span, End)}, {Span.Speed(), B.Speed(C.Span, End)}};
      for (const auto& [Kept, Afresh] : Figures) {
        EXPECT_EQ(Kept.Empty, Afresh.Empty);
        EXPECT_EQ(Kept.Current, Afresh.Current);
        EXPECT_EQ(Kept.Minimum, Afresh.Minimum);
        EXPECT_EQ(Kept.Maximum, Afresh.Maximum);
      }
      const std::vector<TTrendJump> Jumps = B.Jumps(C.Span, End);
      ASSERT_EQ(Span.Jumps(), Jumps.size());
      for (std::size_t J = 0; J < Jumps.size(); ++J)
        EXPECT_EQ(B.Jump(Span.FirstJump() + J).Time, Jumps[J].Time);
    }
  }
}

// Before any sample the span is empty; it takes in what the buffer already holds at its first
// update, as a span chosen anew does.
TEST(TrendSpan, ASpanChosenAnewTakesInWhatTheBufferHolds) {
  TTrendBuffer B(10);
  TTrendSpan Span(1);
  Span.Follow(B);
  EXPECT_TRUE(Span.Reading().Empty);
  EXPECT_EQ(Span.Jumps(), 0u);
  for (int I = 0; I < 25; ++I)
    B.Add(At(I * 0.25, I % 5, I % 2 * 1000));
  TTrendSpan Later(1);
  Later.Follow(B);
  const TTrendStats R = Later.Reading();
  EXPECT_FALSE(R.Empty);
  EXPECT_EQ(R.Current, 4.0); // sample 24
  EXPECT_EQ(R.Minimum, 0.0); // samples 20 to 24
  EXPECT_EQ(R.Maximum, 4.0);
  EXPECT_EQ(Later.Jumps(), 4u);
}

} // namespace

#include "jumplog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const int64_t Start = 1780311787000; // 2026-06-01T11:03:07Z

TJump At(int64_t Ms, int32_t Before, int32_t After) {
  return {Start + Ms, Before, After};
}

// Newest first; each with its difference, the shorter way round the 32-bit count.
TEST(JumpLog, KeepsJumpsNewestFirstWithTheirDifference) {
  TJumpLog Log(Start);
  EXPECT_EQ(Log.Size(), 0u);
  EXPECT_FALSE(Log.LastMs());
  Log.Add(At(1000, 0xFE8, 0x1FE8));
  Log.Add(At(2000, INT32_MAX - 0xFF, INT32_MIN + 0x10));
  Log.Add(At(3000, 0, INT32_MIN));
  ASSERT_EQ(Log.Size(), 3u);
  EXPECT_EQ(Log.Newest(0).WallMs, Start + 3000);
  EXPECT_EQ(Log.Newest(2).WallMs, Start + 1000);
  EXPECT_EQ(Log.Newest(2).Difference(), 4096);
  EXPECT_EQ(Log.Newest(1).Difference(), 0x110);
  EXPECT_EQ(Log.Newest(0).Difference(), INT32_MIN);
  EXPECT_EQ(Log.LastMs(), Start + 3000);
  EXPECT_EQ(Log.Total(), 3u);
  EXPECT_EQ(Log.Dropped(), 0u);
}

// At its bound the oldest go first, and the log counts them.
TEST(JumpLog, TheOldestGoAtTheBoundAndAreCounted) {
  TJumpLog Log(Start, 4);
  for (int I = 1; I <= 10; ++I)
    Log.Add(At(I * 100, 0, I * 1000));
  ASSERT_EQ(Log.Size(), 4u);
  EXPECT_EQ(Log.Total(), 10u);
  EXPECT_EQ(Log.Dropped(), 6u);
  for (std::size_t I = 0; I < 4; ++I)
    EXPECT_EQ(Log.Newest(I).After, int32_t(10 - I) * 1000) << I;
  EXPECT_EQ(TJumpLog::DefaultCapacity * sizeof(TJump), 1600000u);
}

// The rate is the jumps over the time the log has counted; Clear starts it afresh and tells
// those who show the log.
TEST(JumpLog, RatesCountFromTheStartOrTheLastClear) {
  TJumpLog Log(Start);
  EXPECT_EQ(Log.PerHour(Start + 500), 0.0);
  for (int I = 0; I < 12; ++I)
    Log.Add(At(I * 300000, 5, 500));
  EXPECT_DOUBLE_EQ(Log.PerHour(Start + 3600000), 12.0);
  EXPECT_DOUBLE_EQ(Log.PerHour(Start + 1800000), 24.0);
  const uint64_t Before = Log.Version();
  Log.Clear(Start + 3600000);
  EXPECT_NE(Log.Version(), Before);
  EXPECT_EQ(Log.Size(), 0u);
  EXPECT_EQ(Log.Total(), 0u);
  EXPECT_EQ(Log.SinceMs(), Start + 3600000);
  Log.Add(At(3600000 + 60000, 1, 1000));
  EXPECT_DOUBLE_EQ(Log.PerHour(Start + 3600000 + 1800000), 2.0);
}

// Other programs read the log oldest first, with times in ISO 8601 and differences both ways.
TEST(JumpLog, TheCsvHoldsEveryJumpKeptOldestFirst) {
  const char* Old = std::getenv("TZ");
  const std::string Saved = Old ? Old : "";
  ::setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
  ::tzset();
  TJumpLog Log(Start, 2);
  Log.Add(At(250, 0, 5000)); // goes at the bound
  Log.Add(At(550, 0xFE8, 0x1FE8));
  Log.Add(At(1850, 0x1FE8, 0xFE8));
  EXPECT_EQ(JumpCsvText(Log), "time,count before,count after,difference,difference (decimal)\n"
                              "2026-06-01T14:03:07.550+03:00,00000FE8,00001FE8,00001000,4096\n"
                              "2026-06-01T14:03:08.850+03:00,00001FE8,00000FE8,FFFFF000,-4096\n");
  EXPECT_EQ(JumpDecimal(4096), "+4096");
  EXPECT_EQ(JumpDecimal(-4096), "-4096");
  if (Old)
    ::setenv("TZ", Saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

} // namespace

// An empty log, as the window's at start, takes no memory; at its bound, 16 bytes a jump, and no
// more once the oldest go round; the order stays newest first across the growth.
TEST(JumpLog, TheStoreGrowsToItsBoundExactly) {
  TJumpLog Log(0);
  EXPECT_EQ(Log.Bytes(), 0u);
  for (std::size_t I = 0; I < TJumpLog::DefaultCapacity + 5000; ++I)
    Log.Add({int64_t(I), 0, int32_t(I)});
  EXPECT_EQ(Log.Bytes(), TJumpLog::DefaultCapacity * 16);
  EXPECT_EQ(Log.Size(), TJumpLog::DefaultCapacity);
  EXPECT_EQ(Log.Newest(0).After, int32_t(TJumpLog::DefaultCapacity + 4999));
  EXPECT_EQ(Log.Newest(TJumpLog::DefaultCapacity - 1).After, 5000);
  Log.Clear(1);
  Log.Add({2, 0, 7});
  EXPECT_EQ(Log.Size(), 1u);
  EXPECT_EQ(Log.Newest(0).After, 7);
}

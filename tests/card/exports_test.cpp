// The library as the program sees it: its exported functions over the one process-wide card.
// Only this test touches that card, so it stays valid when all tests run in one process.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "zelkdrv.h"

namespace {

TEST(DriverExportsTest, AnswersBeforeCreationThenReadsItsSettingsOnceWhenCreated) {
  // Before CreateDriver every call returns, nothing is set and everything reads 0.
  EXPECT_EQ(IsCardOK(), 0);
  EXPECT_EQ(SetCounterDirectionInverse(1, -1), 0);
  EXPECT_EQ(SetCounter(1, 5.0), 0);
  EXPECT_EQ(ReadCounter(1), 0.0);
  EXPECT_EQ(ReadCntSpeed(1), 0.0);
  EXPECT_EQ(ReadCounterPhysValue(1), 0);

  ASSERT_EQ(setenv("ZELKDRV_RATE", "0", 1), 0);
  ASSERT_EQ(setenv("ZELKDRV_START_RAW", "0xFFFFFFF0", 1), 0);
  ASSERT_EQ(unsetenv("ZELKDRV_NO_CARD"), 0);
  ASSERT_EQ(unsetenv("ZELKDRV_JUMP_EVERY"), 0);
  ASSERT_EQ(setenv("ZELKDRV_DEVICE", "sim", 1), 0);
  ::testing::internal::CaptureStderr();
  CreateDriver(0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zelkdrv: card: the simulated card (chosen by ZELKDRV_DEVICE)\n");
  EXPECT_NE(IsCardOK(), 0);

  SetCounterMultiplier(1, 0.5);
  SetCntSpeedMultiplier(1, 0.5);
  SetCounterMultiplier(2, 0.0001);
  EnableCounter(1, -1);
  EnableCounter(2, -1);
  SetCounter(2, 0.0);
  SetCounter(1, 2.5);
  EXPECT_EQ(ReadCounter(1), 2.5);
  EXPECT_EQ(ReadCntSpeed(1), 0.0);
  EXPECT_EQ(ReadCounterPhysValue(1), -16);

  // A second CreateDriver, as a retry makes, neither rereads the settings nor resets the card.
  ASSERT_EQ(setenv("ZELKDRV_START_RAW", "bad", 1), 0);
  ::testing::internal::CaptureStderr();
  CreateDriver(0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadCounter(1), 2.5);
  EXPECT_EQ(ReadCounterPhysValue(1), -16);

  EXPECT_NE(LoadZelkIoCardChips(-1, 0, 0), 0);
  EXPECT_EQ(ReadCounter(1), 0.0);
  EXPECT_NE(EnableIO(-1), 0);
}

} // namespace

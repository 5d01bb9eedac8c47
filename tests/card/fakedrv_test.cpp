// The recording driver is what every later test scripts the card with, so its few promises are
// checked here.

#include <gtest/gtest.h>

#include "fakedrv.h"
#include "zelkdrv.h"

namespace {

// Every test starts from fakedrv::Reset, so calls logged and values scripted by an earlier test
// never leak into the next one.
class FakeDriverTest : public ::testing::Test {
protected:
  void SetUp() override { fakedrv::Reset(); }
};

TEST_F(FakeDriverTest, LogsEveryCallWithItsArgumentsInOrder) {
  CreateDriver(0);
  IsCardOK();
  SetCounterMultiplier(1, 0.071439);
  EnableCounter(2, -1);
  LoadZelkIoCardChips(-1, 0, 0);
  EnableIO(-1);
  SetCounterDirectionInverse(1, 0);

  // Names come back in the order the calls were made, whatever function each was.
  const std::vector<std::string> Expected{
      "CreateDriver",        "IsCardOK", "SetCounterMultiplier",      "EnableCounter",
      "LoadZelkIoCardChips", "EnableIO", "SetCounterDirectionInverse"};
  EXPECT_EQ(fakedrv::Names(), Expected);
  const auto& Calls = fakedrv::Calls();
  // Each argument is logged as a double, so counter numbers 1 and 2 compare as 1.0 and 2.0, while
  // IsCardOK logs no argument at all.
  EXPECT_EQ(Calls[0].Args, std::vector<double>{0.0});
  EXPECT_TRUE(Calls[1].Args.empty());
  EXPECT_EQ(Calls[2].Args, (std::vector<double>{1.0, 0.071439}));
  EXPECT_EQ(Calls[3].Args, (std::vector<double>{2.0, -1.0}));
  EXPECT_EQ(Calls[4].Args, (std::vector<double>{-1.0, 0.0, 0.0}));
  EXPECT_EQ(Calls[5].Args, std::vector<double>{-1.0});
  EXPECT_EQ(fakedrv::Count("EnableCounter"), 1);
  // A name never called counts 0.
  EXPECT_EQ(fakedrv::Count("ReadCounter"), 0);
}

TEST_F(FakeDriverTest, CardCheckAnswersTheScriptedValue) {
  // After Reset the card reads as present; SetCardOKValue lets a test choose the exact value
  // returned, here 1.
  EXPECT_NE(IsCardOK(), 0);
  fakedrv::SetCardOK(false);
  EXPECT_EQ(IsCardOK(), 0);
  fakedrv::SetCardOKValue(1);
  EXPECT_EQ(IsCardOK(), 1);
}

TEST_F(FakeDriverTest, SetCounterIsSeenByLaterReadsOfThatCounterOnly) {
  fakedrv::SetReading(1, 130.0);
  fakedrv::SetReading(2, 7.0);
  // Setting counter 1 to 0.0 replaces its scripted 130.0 but leaves counter 2 at 7.0.
  SetCounter(1, 0.0);
  EXPECT_EQ(ReadCounter(1), 0.0);
  EXPECT_EQ(ReadCounter(2), 7.0);
}

TEST_F(FakeDriverTest, QueuedValuesComeOnceEachAndTheLastOneStays) {
  fakedrv::SetReading(1, 1.0);
  fakedrv::QueueReadings(1, {2.0, 3.0});
  fakedrv::SetPhysValue(1, 5);
  fakedrv::QueuePhysValues(1, {-16, 16});
  fakedrv::SetSpeed(1, 2.5);

  // The queue outranks the set reading: 2.0, then 3.0, and once the queue is drained the last
  // queued 3.0 repeats instead of falling back to 1.0.
  EXPECT_EQ(ReadCounter(1), 2.0);
  EXPECT_EQ(ReadCounter(1), 3.0);
  EXPECT_EQ(ReadCounter(1), 3.0);
  EXPECT_EQ(ReadCounterPhysValue(1), -16);
  EXPECT_EQ(ReadCounterPhysValue(1), 16);
  EXPECT_EQ(ReadCounterPhysValue(1), 16);
  EXPECT_EQ(ReadCntSpeed(1), 2.5);
}

TEST_F(FakeDriverTest, ResetForgetsCallsAndScripts) {
  fakedrv::SetCardOK(false);
  fakedrv::SetReading(1, 9.0);
  fakedrv::QueueReadings(1, {8.0});
  ReadCounter(1);
  fakedrv::Reset();
  EXPECT_TRUE(fakedrv::Calls().empty());
  // After Reset, counter 1 reads 0.0, neither the set 9.0 nor the queued 8.0.
  EXPECT_NE(IsCardOK(), 0);
  EXPECT_EQ(ReadCounter(1), 0.0);
}

} // namespace

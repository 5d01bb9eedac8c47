/*
 * Checks the relative-counter slots against the fake driver in fakedrv. ReadRelCounter gives
 * counter 1 minus the slot's entry in RelCounterBase. SetRelCounter picks the base that makes the
 * slot read the value given and records that value in RelCounterSaved. SaveRelCounters and
 * RestoreRelCounters bracket a change to counter 1 so that the slots read on as before. Both
 * tables are globals shared by every test, so the fixture resets the fake and zeroes them first.
 */
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "fakedrv.h"
#include "zelkio.h"

namespace {

class RelCounterTest : public ::testing::Test {
protected:
  void SetUp() override {
    fakedrv::Reset();
    std::fill(std::begin(RelCounterBase), std::end(RelCounterBase), 0.0);
    std::fill(std::begin(RelCounterSaved), std::end(RelCounterSaved), 0.0);
  }

  // Copies the global array into a std::array so a whole table compares with one EXPECT_EQ.
  static std::array<double, RelCounterCount> Bases() {
    std::array<double, RelCounterCount> A;
    std::copy(std::begin(RelCounterBase), std::end(RelCounterBase), A.begin());
    return A;
  }
  static std::array<double, RelCounterCount> Saved() {
    std::array<double, RelCounterCount> A;
    std::copy(std::begin(RelCounterSaved), std::end(RelCounterSaved), A.begin());
    return A;
  }
};

TEST_F(RelCounterTest, IndexOutsideTheTableTouchesNeitherDriverNorTables) {
  fakedrv::SetReading(1, 100.0);
  for (int i = 0; i < RelCounterCount; ++i) {
    RelCounterBase[i] = 1.0 + i;
    RelCounterSaved[i] = -1.0 - i;
  }
  const auto BasesBefore = Bases();
  const auto SavedBefore = Saved();

  // 21 lies just past slot 20, the last one used; these indices read 0 and neither call the driver
  // nor write the tables.
  for (int32_t Index : {-1, 21, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(ReadRelCounter(Index), 0.0);
    SetRelCounter(Index, 5.0);
  }

  EXPECT_TRUE(fakedrv::Calls().empty());
  EXPECT_EQ(Bases(), BasesBefore);
  EXPECT_EQ(Saved(), SavedBefore);
}

TEST_F(RelCounterTest, EverySlotReadsCounterOneAtStart) {
  fakedrv::SetReading(1, 123.25);
  fakedrv::SetReading(2, -7.0);
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    EXPECT_EQ(ReadRelCounter(Index), 123.25) << "slot " << Index;
  for (const auto& Call : fakedrv::Calls()) {
    EXPECT_EQ(Call.Name, "ReadCounter");
    EXPECT_EQ(Call.Args, std::vector<double>{1.0});
  }
  EXPECT_EQ(fakedrv::Count("ReadCounter"), RelCounterCount);
}

// Counter 1 at 100, slot set to 10: base 100 - 10 = 90, and at 130 it reads 130 - 90 = 40. The
// five reads are one by SetRelCounter and four by ReadRelCounter.
TEST_F(RelCounterTest, SetSlotFollowsCounterOneFromTheValueGiven) {
  fakedrv::SetReading(1, 100.0);
  SetRelCounter(3, 10.0);
  EXPECT_EQ(RelCounterBase[3], 90.0);
  EXPECT_EQ(RelCounterSaved[3], 10.0);
  EXPECT_EQ(ReadRelCounter(3), 10.0);

  fakedrv::SetReading(1, 130.0);
  EXPECT_EQ(ReadRelCounter(3), 40.0);
  // The neighbours keep reading counter 1 itself.
  EXPECT_EQ(ReadRelCounter(2), 130.0);
  EXPECT_EQ(ReadRelCounter(4), 130.0);
  EXPECT_EQ(fakedrv::Count("ReadCounter"), 5);
}

TEST_F(RelCounterTest, FirstAndLastSlotsAreUsable) {
  fakedrv::SetReading(1, 50.0);
  SetRelCounter(0, 1.5);
  SetRelCounter(20, -2.5);
  fakedrv::SetReading(1, 60.0);
  EXPECT_EQ(ReadRelCounter(0), 11.5);
  EXPECT_EQ(ReadRelCounter(20), 7.5);
}

// Save records 40 for slot 3 and 130 for slot 0; after the zeroing, Restore sets each base to 0
// minus the saved reading, -40 and -130, so slot 3 reads 40, then 45 at 5.
TEST_F(RelCounterTest, BracketCarriesSlotsAcrossAZeroing) {
  fakedrv::SetReading(1, 130.0);
  RelCounterBase[3] = 90.0;

  SaveRelCounters();
  SetCounter(1, 0.0);
  RestoreRelCounters();

  EXPECT_EQ(RelCounterBase[3], -40.0);
  EXPECT_EQ(ReadRelCounter(3), 40.0);
  // A slot that read counter 1 itself now reads what counter 1 read before the zeroing.
  EXPECT_EQ(ReadRelCounter(0), 130.0);

  fakedrv::SetReading(1, 5.0);
  EXPECT_EQ(ReadRelCounter(3), 45.0);
}

// Slot i reads 60 + 1.5i at 70; Restore at -70 sets its base to -70 - (60 + 1.5i), so the reading
// carries over unchanged.
TEST_F(RelCounterTest, BracketCarriesEverySlotAcrossAReversal) {
  fakedrv::SetReading(1, 10.0);
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    SetRelCounter(Index, Index * 1.5);

  fakedrv::SetReading(1, 70.0); // moved by 60
  SaveRelCounters();
  fakedrv::SetReading(1, -70.0); // the direction turned round
  RestoreRelCounters();

  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    EXPECT_EQ(ReadRelCounter(Index), Index * 1.5 + 60.0) << "slot " << Index;
}

// Each call takes the next queued reading, so saved[i] = 1000 + i proves one read per slot in slot
// order, and the same queue on Restore leaves each base at (1000 + i) - (1000 + i) = 0.
TEST_F(RelCounterTest, SaveAndRestoreEachReadCounterOneAfreshForEverySlot) {
  // A counter that moves between the reads: each slot must take its own read.
  std::vector<double> Moving;
  for (int i = 0; i < RelCounterCount; ++i)
    Moving.push_back(1000.0 + i);
  fakedrv::QueueReadings(1, Moving);

  SaveRelCounters();
  EXPECT_EQ(fakedrv::Count("ReadCounter"), RelCounterCount);
  EXPECT_EQ(fakedrv::Calls().size(), size_t(RelCounterCount));
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    EXPECT_EQ(RelCounterSaved[Index], 1000.0 + Index) << "slot " << Index;

  fakedrv::ClearCalls();
  fakedrv::QueueReadings(1, Moving);
  RestoreRelCounters();
  EXPECT_EQ(fakedrv::Count("ReadCounter"), RelCounterCount);
  EXPECT_EQ(fakedrv::Calls().size(), size_t(RelCounterCount));
  for (const auto& Call : fakedrv::Calls())
    EXPECT_EQ(Call.Args, std::vector<double>{1.0});
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    EXPECT_EQ(RelCounterBase[Index], 0.0) << "slot " << Index;
}

TEST(DrvFlagTest, TrueIsAllBitsSet) {
  EXPECT_EQ(DrvFlag(true), -1);
  EXPECT_EQ(static_cast<uint32_t>(DrvFlag(true)), 0xFFFFFFFFu);
  EXPECT_EQ(DrvFlag(false), 0);
}

} // namespace

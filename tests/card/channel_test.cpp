// The step between two counts of a counter that wraps, the shorter way round.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "channel.h"

namespace {

TEST(WrapDeltaTest, TakesTheShorterWayRoundTheCounterCircle) {
  constexpr uint64_t Max = std::numeric_limits<uint64_t>::max();
  constexpr uint64_t Bits32 = uint64_t{1} << 32;
  const struct {
    uint64_t Now, Last, Floor, Modulus;
    int64_t Step;
  } Cases[] = {
      {10, 3, 0, Bits32, 7},
      {3, 10, 0, Bits32, -7},
      {2, 0xFFFFFFFE, 0, Bits32, 4},
      {0xFFFFFFFE, 2, 0, Bits32, -4},
      // Only the low 32 bits count: a sign-extended count and its 32-bit twin are the same.
      {0xFFFFFFFF80000002u, 0x7FFFFFFD, 0, Bits32, 5},
      {Bits32 + 7, 3, 0, Bits32, 4},
      // Half a turn is taken forward.
      {Bits32 / 2, 0, 0, Bits32, int64_t(Bits32 / 2)},
      {Bits32 / 2 + 1, 0, 0, Bits32, -int64_t(Bits32 / 2 - 1)},
      {0x10, 0xFFFFF0, 0, 0x1000000, 0x20},
      {105, 195, 100, 100, 10},
      {195, 105, 100, 100, -10},
      // Counts outside floor and ceiling still land on the circle.
      {99, 100, 100, 100, -1},
      {2, Max - 2, 0, 0, 5},
      {Max - 2, 2, 0, 0, -5},
      {Max, 0, 0, 0, -1},
      // Half of a 64-bit turn is forward too, one count short of it: 2^63 has no int64.
      {uint64_t{1} << 63, 0, 0, 0, std::numeric_limits<int64_t>::max()},
      {0, uint64_t{1} << 63, 0, 0, std::numeric_limits<int64_t>::max()},
      {(uint64_t{1} << 63) + 1, 0, 0, 0, std::numeric_limits<int64_t>::min() + 1},
      {7, 7, 0, 1, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Last << " -> " << C.Now << " on " << C.Modulus);
    EXPECT_EQ(zelkdrv::WrapDelta(C.Now, C.Last, C.Floor, C.Modulus), C.Step);
  }
}

} // namespace

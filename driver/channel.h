#pragma once

// One counter as the twelve functions present it, the same over every card: the reading since
// the last SetCounter under the multiplier, the counting direction, the wrap of the card's
// count, and the speed from the samples the driver takes at its own fixed times.

#include <array>
#include <chrono>
#include <cstdint>

#include "backend.h"

namespace zelkdrv {

// The step from Last to Now of a count that wraps from Floor + Modulus - 1 to Floor, taken the
// shorter way round (half a turn counts forward). A Modulus of 0 means 2^64.
int64_t WrapDelta(uint64_t Now, uint64_t Last, uint64_t Floor, uint64_t Modulus);

class Channel {
public:
  // The speed is the count's change over the last SpeedSpan of the fixed-time samples, taken
  // every SamplePeriod; older than SpeedSpan, the newest of them gives a speed of 0.
  static constexpr std::chrono::milliseconds SamplePeriod{50};
  static constexpr std::chrono::milliseconds SpeedSpan{500};

  // Takes a fresh sample of the card's count: Timed when the driver took it at one of its own
  // fixed times (the speed is made of these alone, so that it is the same whoever reads and
  // how often), else a caller's read, which keeps the reading current. True where the count
  // moved more than a quarter of its range since the sample before: a step of half of it is
  // taken the wrong way round, and nothing in the samples tells such a step from its alias,
  // so the axis nears the limit of what they can follow.
  bool Take(const Sample& S, bool Timed);
  // The last step taken, and the time between its two samples.
  int64_t Step() const { return FStep; }
  std::chrono::nanoseconds StepSpan() const { return FStepSpan; }
  // The card has gone: the reading and the raw count hold, the speed is 0 until it is back.
  void Lose();
  // The chips were reloaded: the reading starts again at 0.
  void Restart();

  void SetMultiplier(double M) { FMultiplier = M; }
  void SetSpeedMultiplier(double M) { FSpeedMultiplier = M; }
  // Later counts go the other way from where the reading stands.
  void SetInverse(bool Inverse) { FInverse = Inverse; }
  // Makes the reading Value now; the card's count is not touched.
  void SetReading(double Value);

  double Reading() const;
  // Counts per second times the speed multiplier, signed like the reading's change, at Now.
  double Speed(std::chrono::nanoseconds Now) const;
  int32_t Raw() const { return FLast.Raw; }

private:
  struct Point {
    std::chrono::nanoseconds Time{};
    // The direction-signed count then, so that the speed after a Swap is the reading's change.
    uint64_t Counted = 0;
  };

  void Forget();

  bool FHaveLast = false;
  Sample FLast;
  int64_t FStep = 0;
  std::chrono::nanoseconds FStepSpan{};
  // Modulo 2^64, as two's complement:
  uint64_t FCounted = 0;     // the count's movement since the driver started, unwrapped, each
                             // step signed by the direction at the time
  uint64_t FZeroCounted = 0; // FCounted when the reading was last set
  double FOffset = 0.0;      // the reading set then
  double FMultiplier = 1.0;
  double FSpeedMultiplier = 1.0;
  bool FInverse = false;

  // The fixed-time samples, enough of them to span SpeedSpan with room for late ones.
  std::array<Point, 32> FHistory{};
  std::size_t FHistoryNext = 0;
  std::size_t FHistorySize = 0;
};

} // namespace zelkdrv

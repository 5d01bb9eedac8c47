#pragma once

// The simulated Zelk I/O card behind libzelkdrv.so. Counter 1 counts an encoder on an axis that
// moves back and forth on a fixed timetable; counter 2 has nothing connected. The clock is
// injected, so tests can move time by hand.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "simconfig.h"

namespace zelkdrv {

// The axis on counter 1: a smooth stroke of 3 s forward, a 1 s pause, 3 s back, a 1 s pause,
// over and over. It starts mid-stroke at position 0, moving forward at its peak speed Rate
// (counts per second), and swings between -Rate*3/pi and +Rate*3/pi counts.
double AxisPosition(double Seconds, double Rate);
double AxisVelocity(double Seconds, double Rate);

class SimCard {
public:
  using Clock = std::function<std::chrono::nanoseconds()>;

  // The size of a jump of the raw count: up at the first, third, ... jump time, back down at
  // the second, fourth, ..., so that the jumps do not make the count drift. Readings and speed
  // do not jump.
  static constexpr int64_t JumpCounts = 4096;

  explicit SimCard(Clock Now);

  // Loads the driver with Config and starts the axis' timetable. Later calls change nothing.
  void Create(const SimConfig& Config);
  bool Created() const { return FCreated; }
  bool CardOK() const { return FCreated && FConfig.CardPresent; }

  // Each operation below is ignored (false, or a reading of 0) until the driver is created,
  // when no card is present, and for counters other than 1 and 2.
  bool EnableCounter(int32_t Counter, bool Enable);
  bool SetCounterMultiplier(int32_t Counter, double Multiplier);
  bool SetSpeedMultiplier(int32_t Counter, double Multiplier);
  bool SetDirectionInverse(int32_t Counter, bool Inverse);
  // Makes the counter's reading Value now; the raw count is not touched.
  bool SetCounter(int32_t Counter, double Value);
  double ReadCounter(int32_t Counter);
  // Counts per second times the speed multiplier, signed like the reading's change.
  double ReadSpeed(int32_t Counter);
  int32_t ReadPhys(int32_t Counter);
  // Reloads the chips: counters and I/O are disabled, raw counts go back to their start and
  // readings to 0. Multipliers and directions are the driver's and survive.
  bool LoadChips();
  bool EnableIO(bool Enable);
  bool IOEnabled() const { return FIOEnabled; }

private:
  struct Channel {
    int32_t StartRaw = 0;
    bool Enabled = false;
    bool Inverse = false;
    double Multiplier = 1.0;
    double SpeedMultiplier = 1.0;
    int64_t Count = 0;     // counted since the chips were loaded
    int64_t LastInput = 0; // the input at the last advance
    int64_t ZeroCount = 0; // Count when the reading was last set
    double Offset = 0.0;   // the reading set then
  };

  Channel* Find(int32_t Counter);
  double Seconds() const;
  int64_t Input(int32_t Counter, double T) const;
  int64_t Jump(int32_t Counter) const;
  void Advance();
  void ResetChannels();

  Clock FNow;
  SimConfig FConfig;
  bool FCreated = false;
  bool FIOEnabled = false;
  std::chrono::nanoseconds FOrigin{};
  std::chrono::nanoseconds FLast{};
  std::array<Channel, 2> FChannels{};
};

} // namespace zelkdrv

#pragma once

// The simulated Zelk I/O card. Counter 1 counts an encoder on an axis that moves back and forth
// on a fixed timetable into a 32-bit register; counter 2 has nothing connected. The clock is
// injected, so tests can move time by hand.

#include <array>
#include <chrono>
#include <cstdint>

#include "backend.h"
#include "simconfig.h"

namespace zelkdrv {

// The axis on counter 1: a smooth stroke of 3 s forward, a 1 s pause, 3 s back, a 1 s pause,
// over and over. It starts mid-stroke at position 0, moving forward at its peak speed Rate
// (counts per second), and swings between -Rate*3/pi and +Rate*3/pi counts.
double AxisPosition(double Seconds, double Rate);

class SimCard final : public Backend {
public:
  // The size of a jump of the raw count: up at the first, third, ... jump time, back down at
  // the second, fourth, ..., so that the jumps do not make the count drift. The jumps are in
  // the register as read, not in the count: readings and speed do not jump.
  static constexpr int64_t JumpCounts = 4096;

  // Loads the card with Config and starts the axis' timetable.
  SimCard(Clock Now, const SimConfig& Config);

  ReadResult Read(int32_t Counter, Sample& Out) override;
  bool ReadsAnyTime() const override { return true; }
  ReadResult ReadAt(int32_t Counter, std::chrono::nanoseconds Time, Sample& Out) override;
  bool Present() const override { return true; }
  // A disabled counter's register stands still.
  void EnableCounter(int32_t Counter, bool Enable) override;
  // The simulated card has no I/O to switch.
  void EnableIO(bool) override {}
  // Counters are disabled and the registers go back to their start.
  void Reload() override;

private:
  struct Register {
    int32_t Start = 0;
    bool Enabled = false;
    int64_t Count = 0;     // counted since the chips were loaded
    int64_t LastInput = 0; // the input at the last advance
  };

  double Seconds() const;
  int64_t Input(int32_t Counter, double T) const;
  int64_t Jump(int32_t Counter) const;
  // Brings every register up to Time, or to the clock's time.
  void Advance(std::chrono::nanoseconds Time);
  void Advance() { Advance(FNow()); }

  Clock FNow;
  SimConfig FConfig;
  uint64_t FEpoch = 0;
  std::chrono::nanoseconds FOrigin{};
  std::chrono::nanoseconds FLast{};
  std::array<Register, 2> FRegisters{};
};

} // namespace zelkdrv

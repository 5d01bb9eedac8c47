#pragma once

// The simulated card's settings, taken from ZELKDRV_* environment variables when the driver is
// created. The project's README lists them.

#include <cstdint>
#include <functional>

namespace zelkdrv {

struct SimConfig {
  bool CardPresent = true;
  // Peak speed of the simulated axis, in counts per second. By default the axis moves at most 75
  // counts between two 300 ms polls, so that only real jumps pass countertest's jump mark of 100.
  double Rate = 250.0;
  // Raw count of counter 1 when the chips are loaded.
  int32_t StartRaw = 0;
  // Seconds between two jumps of the raw count; 0 means no jumps.
  double JumpEvery = 0.0;
};

inline constexpr double MaxRate = 1e7;
inline constexpr double MinJumpEvery = 0.01;
inline constexpr double MaxJumpEvery = 86400.0;

// Answers the value of an environment variable, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

class Messages;

// Reads the settings through Env. A variable that is unset or empty keeps its default; a bad
// value keeps it too and says one line naming the variable, the value and the default.
SimConfig ReadSimConfig(const EnvLookup& Env, Messages& Say);

} // namespace zelkdrv

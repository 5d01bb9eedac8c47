#pragma once

// What a card behind libzelkdrv.so must say about each of its counters: the count as it stands
// and when it was read. Everything the twelve functions make of it (multipliers, the reading
// since the last SetCounter, direction, wrap, speed) is the driver's, the same for every card.

#include <chrono>
#include <cstdint>
#include <functional>

namespace zelkdrv {

// The clock a card stamps its counts with: monotonic, in nanoseconds. Tests move it by hand.
using Clock = std::function<std::chrono::nanoseconds()>;

struct Sample {
  // The counter's count. It wraps from Floor + Modulus - 1 to Floor and back; a Modulus of 0
  // means 2^64.
  uint64_t Count = 0;
  uint64_t Floor = 0;
  uint64_t Modulus = uint64_t{1} << 32;
  // What the card's register shows, as ReadCounterPhysValue gives it.
  int32_t Raw = 0;
  std::chrono::nanoseconds Time{};
  // Changes when the count starts afresh (the chips reloaded, the device plugged in again), so
  // that the step from the last count is not taken as movement.
  uint64_t Epoch = 0;
};

enum class ReadResult {
  Good, // the sample is fresh
  Bad,  // no usable count this time (garbage, a failed read); the last one holds
  Gone, // the card has gone; the last reading holds until it is back
};

class Backend {
public:
  virtual ~Backend() = default;

  // Counter is 1 or 2.
  virtual ReadResult Read(int32_t Counter, Sample& Out) = 0;
  // Whether the card can say what its count was at a moment gone by, as the simulated card can,
  // whose motion is a function of time: the driver then takes its fixed-time samples when it is
  // read, and needs no clock of its own. A device shows its count only as it stands.
  virtual bool ReadsAnyTime() const { return false; }
  // The count at Time, never earlier than a time read before; only where ReadsAnyTime.
  virtual ReadResult ReadAt(int32_t Counter, std::chrono::nanoseconds /*Time*/, Sample& Out) {
    return Read(Counter, Out);
  }
  // Whether the card is there now, as the last read found it.
  virtual bool Present() const = 0;
  virtual void EnableCounter(int32_t Counter, bool Enable) = 0;
  virtual void EnableIO(bool Enable) = 0;
  // At each of the library's fixed-time samples, before the counts are read: brings about again
  // what was asked of the card where it has changed since.
  virtual void KeepAsAsked() {}
  // Reloads the card's chips; the next sample starts a new epoch.
  virtual void Reload() = 0;
};

} // namespace zelkdrv

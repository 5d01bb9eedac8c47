#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// One sample of counter 1, taken through the driver's functions.
struct TTrendSample {
  double Time = 0;    // seconds, on a clock that only goes forward
  double Reading = 0; // ReadCounter(1)
  double Speed = 0;   // ReadCntSpeed(1)
  int32_t Raw = 0;    // ReadCounterPhysValue(1)
  // The wall clock when it was taken, in milliseconds since 1970: a suspend or a clock step
  // later on does not move it.
  int64_t WallMs = 0;
  // The first sample after a time without a card: it continues nothing from the one before.
  bool AfterGap = false;
};

// A change of the raw count between two successive samples by more than the jump mark.
struct TTrendJump {
  double Time = 0;  // the later sample's
  double From = 0;  // the earlier sample's
  int64_t Size = 0; // the change, the shorter way round the 32-bit count
};

// Current, smallest and largest value over a span; all 0 with no sample in it.
struct TTrendStats {
  bool Empty = true;
  double Current = 0, Minimum = 0, Maximum = 0;
  double PeakToPeak() const { return Maximum - Minimum; }
};

// The samples of the last few minutes in a ring of fixed size: the oldest goes when a new one
// comes and the ring is full. Spans count back from the newest sample.
class TTrendBuffer {
public:
  explicit TTrendBuffer(std::size_t Capacity);

  void Add(const TTrendSample& S);
  std::size_t Size() const { return FSize; }
  std::size_t Capacity() const { return FRing.size(); }
  // Index 0 is the oldest sample.
  const TTrendSample& At(std::size_t Index) const;
  // The index of the oldest sample no more than Span seconds older than End; Size() when there
  // is none.
  std::size_t FirstIn(double Span, double End) const;
  // The index just past the newest sample at or before End.
  std::size_t EndAt(double End) const;

  TTrendStats Reading(double Span, double End) const;
  TTrendStats Speed(double Span, double End) const;
  // The jumps both of whose samples lie within the span ending at End, oldest first.
  std::vector<TTrendJump> Jumps(double Span, double End) const;
  // The samples of the span ending at End, alone.
  TTrendBuffer Copy(double Span, double End) const;

private:
  template <class F> TTrendStats StatsOf(double Span, double End, F Value) const;

  std::vector<TTrendSample> FRing;
  std::size_t FFirst = 0;
  std::size_t FSize = 0;
  std::deque<TTrendJump> FJumps;
};

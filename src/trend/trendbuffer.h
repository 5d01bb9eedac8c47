#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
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

  // Every sample and every jump ever added has a number of its own, counting from 0, which stays
  // its own while the ring goes round: the oldest kept is Oldest(), the next to come Added().
  uint64_t Added() const { return FAdded; }
  uint64_t Oldest() const { return FAdded - FSize; }
  const TTrendSample& Numbered(uint64_t Number) const { return At(std::size_t(Number - Oldest())); }
  uint64_t JumpsAdded() const { return FJumpsAdded; }
  uint64_t OldestJump() const { return FJumpsAdded - FJumps.size(); }
  const TTrendJump& Jump(uint64_t Number) const {
    return FJumps[std::size_t(Number - OldestJump())];
  }
  // The index of the oldest sample no more than Span seconds older than End; Size() when there
  // is none.
  std::size_t FirstIn(double Span, double End) const;
  // The index just past the newest sample at or before End.
  std::size_t EndAt(double End) const;

  TTrendStats Reading(double Span, double End) const;
  TTrendStats Speed(double Span, double End) const;
  // The jumps both of whose samples lie within the span ending at End, oldest first.
  std::vector<TTrendJump> Jumps(double Span, double End) const;
  // Their numbers: the first, and the one after the last.
  std::pair<uint64_t, uint64_t> JumpNumbers(double Span, double End) const;
  // The samples of the span ending at End, alone.
  TTrendBuffer Copy(double Span, double End) const;

private:
  template <class F> TTrendStats StatsOf(double Span, double End, F Value) const;

  std::vector<TTrendSample> FRing;
  std::size_t FFirst = 0;
  std::size_t FSize = 0;
  uint64_t FAdded = 0;
  std::deque<TTrendJump> FJumps;
  uint64_t FJumpsAdded = 0;
};

// The figures of the span that ends at a buffer's newest sample, kept up to date as samples come
// and go: each sample is taken in once and let go once, so that a sample costs as much at any
// span. The smallest and largest values are kept in monotonic queues: a value leaves its queue
// when a newer one at least as small (as large) comes, since it can never be the smallest again.
class TTrendSpan {
public:
  explicit TTrendSpan(double Seconds) : FSeconds(Seconds) {}
  double Seconds() const { return FSeconds; }

  // Takes in the samples Buffer gained since the last call (all it holds, at the first) and lets
  // go those now older than the span or gone from the ring.
  void Follow(const TTrendBuffer& Buffer);

  // As Buffer.Reading(Seconds(), newest), Buffer.Speed(...) and Buffer.Jumps(...).size() give.
  TTrendStats Reading() const { return FReading.Stats(FFirst, FEnd); }
  TTrendStats Speed() const { return FSpeed.Stats(FFirst, FEnd); }
  std::size_t Jumps() const { return std::size_t(FJumpsEnd - FFirstJump); }
  // The numbers of the span's first sample and jump, and of those after its last.
  uint64_t First() const { return FFirst; }
  uint64_t End() const { return FEnd; }
  uint64_t FirstJump() const { return FFirstJump; }
  uint64_t JumpsEnd() const { return FJumpsEnd; }

private:
  // One value's queues: the smallest of the span at the front of one, the largest of the other.
  class TExtremes {
  public:
    void Add(uint64_t Number, double Value);
    void DropBefore(uint64_t Number);
    TTrendStats Stats(uint64_t First, uint64_t End) const;

  private:
    struct TEntry {
      uint64_t Number;
      double Value;
    };
    std::deque<TEntry> FMin, FMax;
    double FCurrent = 0;
  };

  double FSeconds;
  uint64_t FFirst = 0, FEnd = 0, FFirstJump = 0, FJumpsEnd = 0;
  TExtremes FReading, FSpeed;
};

/*
 * Keeps the newest samples in a fixed ring and records a jump whenever the raw count changes too
 * much between two successive samples. Jumps sit in a deque that is trimmed along with the ring.
 * Span queries find their samples by binary search on Time, so they rely on each sample's Time
 * being no earlier than the one before it. TTrendSpan follows a buffer by sample number: each new
 * sample goes into its min/max queues, and entries are dropped once they fall before the span's
 * start.
 */
#include "trendbuffer.h"

#include "zelkio.h"

#include <algorithm>

// A capacity of 0 becomes 1, so the modulo in At and Add never divides by zero.
TTrendBuffer::TTrendBuffer(std::size_t Capacity) : FRing(std::max<std::size_t>(Capacity, 1)) {}

const TTrendSample& TTrendBuffer::At(std::size_t Index) const {
  return FRing[(FFirst + Index) % FRing.size()];
}

void TTrendBuffer::Add(const TTrendSample& S) {
  // A sample flagged AfterGap is never compared with the sample from before the gap.
  if (FSize > 0 && !S.AfterGap) {
    const TTrendSample& Before = At(FSize - 1);
    if (IsRawJump(Before.Raw, S.Raw)) {
      FJumps.push_back({S.Time, Before.Time, RawChange(Before.Raw, S.Raw)});
      ++FJumpsAdded;
    }
  }
  // While the ring has room, the sample goes just past the newest one; once it is full, it
  // overwrites the oldest and FFirst moves on. With capacity 3 and FFirst 0, the fourth sample
  // lands in slot 0 and FFirst becomes 1.
  if (FSize < FRing.size()) {
    FRing[(FFirst + FSize) % FRing.size()] = S;
    ++FSize;
  } else {
    FRing[FFirst] = S;
    FFirst = (FFirst + 1) % FRing.size();
  }
  ++FAdded;
  // A jump is kept while both its samples are.
  while (!FJumps.empty() && FJumps.front().From < At(0).Time)
    FJumps.pop_front();
}

// Finds the first sample whose Time is after End. For times 1, 2, 3 and End 2 the result is 2.
std::size_t TTrendBuffer::EndAt(double End) const {
  std::size_t Lo = 0, Hi = FSize;
  while (Lo < Hi) {
    const std::size_t Mid = (Lo + Hi) / 2;
    if (At(Mid).Time <= End)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  return Lo;
}

// Searches only below EndAt(End) for the first Time at or after End - Span. For times 1 to 5, Span
// 2 and End 4 it gives index 1, so the span holds 2, 3 and 4.
std::size_t TTrendBuffer::FirstIn(double Span, double End) const {
  std::size_t Lo = 0, Hi = EndAt(End);
  while (Lo < Hi) {
    const std::size_t Mid = (Lo + Hi) / 2;
    if (At(Mid).Time < End - Span)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  return Lo;
}

template <class F> TTrendStats TTrendBuffer::StatsOf(double Span, double End, F Value) const {
  TTrendStats S;
  const std::size_t Last = EndAt(End);
  for (std::size_t I = FirstIn(Span, End); I < Last; ++I) {
    const double V = Value(At(I));
    // The first value in the span sets both extremes. Current ends up as the span's last value,
    // and an empty span keeps the defaults.
    if (S.Empty) {
      S.Minimum = S.Maximum = V;
      S.Empty = false;
    }
    S.Minimum = std::min(S.Minimum, V);
    S.Maximum = std::max(S.Maximum, V);
    S.Current = V;
  }
  return S;
}

TTrendStats TTrendBuffer::Reading(double Span, double End) const {
  return StatsOf(Span, End, [](const TTrendSample& S) { return S.Reading; });
}

TTrendStats TTrendBuffer::Speed(double Span, double End) const {
  return StatsOf(Span, End, [](const TTrendSample& S) { return S.Speed; });
}

std::pair<uint64_t, uint64_t> TTrendBuffer::JumpNumbers(double Span, double End) const {
  // Jumps are stored in time order, so partition_point is valid here. Adding OldestJump turns
  // deque positions into jump numbers.
  const auto First = std::partition_point(FJumps.begin(), FJumps.end(),
                                          [&](const TTrendJump& J) { return J.From < End - Span; });
  const auto Last =
      std::partition_point(First, FJumps.end(), [&](const TTrendJump& J) { return J.Time <= End; });
  const uint64_t Oldest = OldestJump();
  return {Oldest + uint64_t(First - FJumps.begin()), Oldest + uint64_t(Last - FJumps.begin())};
}

std::vector<TTrendJump> TTrendBuffer::Jumps(double Span, double End) const {
  const auto [First, Last] = JumpNumbers(Span, End);
  std::vector<TTrendJump> Out;
  for (uint64_t N = First; N < Last; ++N)
    Out.push_back(Jump(N));
  return Out;
}

TTrendBuffer TTrendBuffer::Copy(double Span, double End) const {
  const std::size_t First = FirstIn(Span, End), Last = EndAt(End);
  // Re-adding the samples detects jumps again, but only between the copied samples.
  TTrendBuffer Out(Last - First);
  for (std::size_t I = First; I < Last; ++I)
    Out.Add(At(I));
  return Out;
}

void TTrendSpan::TExtremes::Add(uint64_t Number, double Value) {
  // Popping values at least as small keeps the newest of equal values, since it stays in the span
  // longest. Numbers must arrive in increasing order.
  while (!FMin.empty() && FMin.back().Value >= Value)
    FMin.pop_back();
  FMin.push_back({Number, Value});
  while (!FMax.empty() && FMax.back().Value <= Value)
    FMax.pop_back();
  FMax.push_back({Number, Value});
  FCurrent = Value;
}

void TTrendSpan::TExtremes::DropBefore(uint64_t Number) {
  while (!FMin.empty() && FMin.front().Number < Number)
    FMin.pop_front();
  while (!FMax.empty() && FMax.front().Number < Number)
    FMax.pop_front();
}

TTrendStats TTrendSpan::TExtremes::Stats(uint64_t First, uint64_t End) const {
  TTrendStats S;
  if (First == End)
    return S;
  S.Empty = false;
  S.Current = FCurrent;
  // The newest entry is never dropped while First < End, so neither queue is empty here.
  S.Minimum = FMin.front().Value;
  S.Maximum = FMax.front().Value;
  return S;
}

void TTrendSpan::Follow(const TTrendBuffer& Buffer) {
  // Starting at Oldest skips samples the ring lost before this call.
  for (uint64_t N = std::max(FEnd, Buffer.Oldest()); N < Buffer.Added(); ++N) {
    const TTrendSample& S = Buffer.Numbered(N);
    FReading.Add(N, S.Reading);
    FSpeed.Add(N, S.Speed);
  }
  FEnd = Buffer.Added();
  FJumpsEnd = Buffer.JumpsAdded();
  FFirst = std::max(FFirst, Buffer.Oldest());
  FFirstJump = std::max(FFirstJump, Buffer.OldestJump());
  if (FFirst < FEnd) {
    const double Start = Buffer.Numbered(FEnd - 1).Time - FSeconds;
    while (FFirst < FEnd && Buffer.Numbered(FFirst).Time < Start)
      ++FFirst;
    while (FFirstJump < FJumpsEnd && Buffer.Jump(FFirstJump).From < Start)
      ++FFirstJump;
  }
  FReading.DropBefore(FFirst);
  FSpeed.DropBefore(FFirst);
}

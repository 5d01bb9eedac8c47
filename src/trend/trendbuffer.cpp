#include "trendbuffer.h"

#include "zelkio.h"

#include <algorithm>

TTrendBuffer::TTrendBuffer(std::size_t Capacity) : FRing(std::max<std::size_t>(Capacity, 1)) {}

const TTrendSample& TTrendBuffer::At(std::size_t Index) const {
  return FRing[(FFirst + Index) % FRing.size()];
}

void TTrendBuffer::Add(const TTrendSample& S) {
  if (FSize > 0 && !S.AfterGap) {
    const TTrendSample& Before = At(FSize - 1);
    if (IsRawJump(Before.Raw, S.Raw))
      FJumps.push_back({S.Time, Before.Time, RawChange(Before.Raw, S.Raw)});
  }
  if (FSize < FRing.size()) {
    FRing[(FFirst + FSize) % FRing.size()] = S;
    ++FSize;
  } else {
    FRing[FFirst] = S;
    FFirst = (FFirst + 1) % FRing.size();
  }
  // A jump is kept while both its samples are.
  while (!FJumps.empty() && FJumps.front().From < At(0).Time)
    FJumps.pop_front();
}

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

std::vector<TTrendJump> TTrendBuffer::Jumps(double Span, double End) const {
  std::vector<TTrendJump> Out;
  for (const TTrendJump& J : FJumps)
    if (J.From >= End - Span && J.Time <= End)
      Out.push_back(J);
  return Out;
}

TTrendBuffer TTrendBuffer::Copy(double Span, double End) const {
  const std::size_t First = FirstIn(Span, End), Last = EndAt(End);
  TTrendBuffer Out(Last - First);
  for (std::size_t I = First; I < Last; ++I)
    Out.Add(At(I));
  return Out;
}

#include "channel.h"

#include <limits>

namespace zelkdrv {
namespace {

// The position of Value on a circle of Modulus counts that starts at Floor.
uint64_t OnCircle(uint64_t Value, uint64_t Floor, uint64_t Modulus) {
  if (Value >= Floor)
    return (Value - Floor) % Modulus;
  const uint64_t Below = (Floor - Value) % Modulus;
  return Below == 0 ? 0 : Modulus - Below;
}

} // namespace

int64_t WrapDelta(uint64_t Now, uint64_t Last, uint64_t Floor, uint64_t Modulus) {
  if (Modulus == 0) {
    constexpr uint64_t Half = uint64_t{1} << 63;
    const uint64_t Forward = Now - Last;
    // Exactly half a turn is forward, one count short: 2^63 has no int64, and its negation
    // would overflow on inversion.
    if (Forward >= Half)
      return Forward == Half ? std::numeric_limits<int64_t>::max()
                             : -static_cast<int64_t>(Last - Now);
    return static_cast<int64_t>(Forward);
  }
  const uint64_t A = OnCircle(Now, Floor, Modulus);
  const uint64_t B = OnCircle(Last, Floor, Modulus);
  const uint64_t Forward = A >= B ? A - B : Modulus - (B - A);
  if (Forward <= Modulus / 2)
    return static_cast<int64_t>(Forward);
  return -static_cast<int64_t>(Modulus - Forward);
}

bool Channel::Take(const Sample& S, bool Timed) {
  bool Far = false;
  if (FHaveLast && S.Epoch == FLast.Epoch) {
    FStep = WrapDelta(S.Count, FLast.Count, S.Floor, S.Modulus);
    FStepSpan = S.Time - FLast.Time;
    const uint64_t Size = FStep < 0 ? 0 - static_cast<uint64_t>(FStep) : uint64_t(FStep);
    Far = Size > (S.Modulus == 0 ? uint64_t{1} << 62 : S.Modulus / 4);
    // Summed modulo 2^64: only differences of these are used, and a 64-bit counter's steps
    // may add up past what an int64 holds.
    const auto Step = static_cast<uint64_t>(FStep);
    FCounted += FInverse ? 0 - Step : Step;
  } else {
    // A count that starts afresh continues the reading where it stood, and the speed from
    // the new count on.
    Forget();
  }
  FHaveLast = true;
  FLast = S;
  if (!Timed)
    return Far;
  FHistory[FHistoryNext] = Point{S.Time, FCounted};
  FHistoryNext = (FHistoryNext + 1) % FHistory.size();
  if (FHistorySize < FHistory.size())
    ++FHistorySize;
  return Far;
}

void Channel::Forget() {
  FHistorySize = 0;
}

void Channel::Lose() {
  FHaveLast = false;
  Forget();
}

void Channel::Restart() {
  FZeroCounted = FCounted;
  FOffset = 0.0;
  FHaveLast = false;
  Forget();
}

void Channel::SetReading(double Value) {
  FZeroCounted = FCounted;
  FOffset = Value;
}

double Channel::Reading() const {
  const auto Counted = static_cast<int64_t>(FCounted - FZeroCounted);
  // Exactly the value set, whatever the multiplier, until the counter moves.
  if (Counted == 0)
    return FOffset;
  return FOffset + static_cast<double>(Counted) * FMultiplier;
}

double Channel::Speed(std::chrono::nanoseconds Now) const {
  if (FHistorySize == 0)
    return 0.0;
  const auto At = [this](std::size_t Back) -> const Point& {
    return FHistory[(FHistoryNext + FHistory.size() - 1 - Back) % FHistory.size()];
  };
  const Point& Newest = At(0);
  // No good sample for longer than the span: the last speed is no longer the counter's.
  if (Now - Newest.Time > SpeedSpan)
    return 0.0;
  // The sample nearest to SpeedSpan before the newest, on a beat that may come a little late.
  const auto Least = SpeedSpan - SamplePeriod / 2;
  for (std::size_t Back = 1; Back < FHistorySize; ++Back) {
    const Point& P = At(Back);
    const auto Span = Newest.Time - P.Time;
    if (Span < Least)
      continue;
    const auto Moved = static_cast<int64_t>(Newest.Counted - P.Counted);
    // A still counter reads 0, never -0, whatever the sign of the multiplier.
    if (Moved == 0 || FSpeedMultiplier == 0.0)
      return 0.0;
    const double PerSecond =
        static_cast<double>(Moved) / std::chrono::duration<double>(Span).count();
    return PerSecond * FSpeedMultiplier;
  }
  return 0.0;
}

} // namespace zelkdrv

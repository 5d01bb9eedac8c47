/*
 * Keeps jumps in a ring inside a vector. Below capacity the vector grows by push_back; after that
 * FNext marks the oldest slot, which each new jump overwrites. Newest counts back from the newest
 * jump, and the text helpers format a jump for the list and the CSV.
 */
#include "jumplog.h"

#include "sysutils.h"
#include "zelkio.h"

#include <algorithm>

int64_t TJump::Difference() const {
  return RawChange(Before, After);
}

TJumpLog::TJumpLog(int64_t SinceMs, std::size_t Capacity)
    : FCapacity(std::max<std::size_t>(Capacity, 1)), FSinceMs(SinceMs) {}

// The store grows with the jumps, up to its bound exactly: an empty log costs nothing.
void TJumpLog::Add(const TJump& J) {
  if (FRing.size() < FCapacity) {
    if (FRing.size() == FRing.capacity())
      FRing.reserve(std::min(FCapacity, std::max<std::size_t>(1024, FRing.capacity() * 2)));
    FRing.push_back(J);
    // When the vector fills, this wraps FNext to 0, the oldest slot.
    FNext = FRing.size() % FCapacity;
  } else {
    FRing[FNext] = J;
    FNext = (FNext + 1) % FCapacity;
  }
  FSize = std::min(FSize + 1, FCapacity);
  ++FTotal;
  ++FVersion;
}

void TJumpLog::Clear(int64_t NowMs) {
  FRing.clear();
  FNext = FSize = 0;
  FTotal = 0;
  FSinceMs = NowMs;
  ++FVersion;
}

const TJump& TJumpLog::Newest(std::size_t Index) const {
  const std::size_t N = FRing.size();
  // With capacity 4 after six jumps, the ring holds 5, 6, 3, 4 and FNext is 2. Newest(0) reads
  // slot (2+4-1)%4 = 1, which is jump 6.
  return FRing[(FNext + N - 1 - Index % N) % N];
}

std::optional<int64_t> TJumpLog::LastMs() const {
  if (FSize == 0)
    return std::nullopt;
  return Newest(0).WallMs;
}

double TJumpLog::PerHour(int64_t NowMs) const {
  const int64_t Elapsed = NowMs - FSinceMs;
  // 12 jumps over 7200000 ms give 6 an hour.
  return Elapsed < 1000 ? 0.0 : double(FTotal) * 3600000.0 / double(Elapsed);
}

std::string JumpHex(int32_t Raw) {
  return Format("%.8x", {Raw});
}

std::string JumpDecimal(int64_t Difference) {
  return (Difference > 0 ? "+" : "") + std::to_string(Difference);
}

std::string JumpCsvText(const TJumpLog& Log) {
  std::string Out = "time,count before,count after,difference,difference (decimal)\n";
  for (std::size_t I = Log.Size(); I-- > 0;) {
    const TJump& J = Log.Newest(I);
    Out += IsoLocalTime(J.WallMs) + "," + JumpHex(J.Before) + "," + JumpHex(J.After) + "," +
           JumpHex(static_cast<int32_t>(J.Difference())) + "," + std::to_string(J.Difference()) +
           "\n";
  }
  return Out;
}

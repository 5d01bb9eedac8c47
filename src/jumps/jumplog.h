#pragma once

// Every jump of the raw count the window marks, kept from the start of the program for the
// technician who hunts an intermittent fault: when it came, the count before and after. The
// store is bounded: the oldest jumps go first, and the log counts how many went.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TJump {
  int64_t WallMs = 0; // the wall clock when the tick saw it, in milliseconds since 1970
  int32_t Before = 0;
  int32_t After = 0;
  // The change, the shorter way round the 32-bit count.
  int64_t Difference() const;
};

class TJumpLog {
public:
  // 16 bytes a jump: at a jump at every tick of the raw count (3.3 a second), more than eight
  // hours; about 1.6 MB at the bound.
  static constexpr std::size_t DefaultCapacity = 100000;

  explicit TJumpLog(int64_t SinceMs, std::size_t Capacity = DefaultCapacity);

  void Add(const TJump& J);
  // Empties the log; it counts from NowMs on.
  void Clear(int64_t NowMs);

  // The jumps kept; index 0 is the newest.
  std::size_t Size() const { return FSize; }
  const TJump& Newest(std::size_t Index) const;
  // Every jump since the log started counting, and those of them that went to make room.
  uint64_t Total() const { return FTotal; }
  uint64_t Dropped() const { return FTotal - FSize; }
  int64_t SinceMs() const { return FSinceMs; }
  std::optional<int64_t> LastMs() const;
  // Jumps an hour, over the time from SinceMs to NowMs; 0 before a second has gone.
  double PerHour(int64_t NowMs) const;
  // The memory the jumps take: none while the log is empty, 16 bytes a jump at the bound.
  std::size_t Bytes() const { return FRing.capacity() * sizeof(TJump); }
  // Changes with every jump added and every Clear, for those who show the log.
  uint64_t Version() const { return FVersion; }

private:
  std::size_t FCapacity;
  std::vector<TJump> FRing;
  std::size_t FNext = 0;
  std::size_t FSize = 0;
  uint64_t FTotal = 0;
  int64_t FSinceMs;
  uint64_t FVersion = 0;
};

// A raw count as the log writes it: its 32 bits in eight upper-case hexadecimal digits.
std::string JumpHex(int32_t Raw);
// The difference with its sign, in decimal: +4096, -4096.
std::string JumpDecimal(int64_t Difference);

// The log for other programs: a header line, then a line a jump, the oldest first: its time in
// ISO 8601 with its zone, the count before and after and the difference in hexadecimal, and the
// difference in signed decimal.
std::string JumpCsvText(const TJumpLog& Log);

#pragma once

// countertest --watch: counter 1 watched from a terminal, where there is no display. The card is
// driven as the window drives it, with the window's settings, which it only reads; it prints a
// line every 500 ms and a line for each jump of the raw count, flushed as it goes, and a summary
// when it is ended. No widget is made.

#include "countersetup.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

// What the command line asks for.
struct TCommandLine {
  bool Watch = false;
  bool JumpsOnly = false;
  bool Help = false;
  // What is wrong with it, or empty.
  std::string Error;
};

// Reads the program's own options; every other argument is left to the window's toolkit, but
// beside --watch there may be nothing else.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

inline constexpr const char* WatchUsage =
    "usage: countertest                          the counter test window\n"
    "       countertest --watch [--jumps-only]   counter 1 in this terminal, until Ctrl+C\n";

// The lines, with '.' as the decimal point and no grouping whatever the locale.
std::string WatchReadingLine(int64_t WallMs, double Reading, double Speed, int32_t Raw);
std::string WatchJumpLine(int64_t WallMs, int32_t Before, int32_t After);
std::string WatchSummaryLine(double Seconds, uint64_t Jumps, double MinReading, double MaxReading);

// The watch without its clock: each tick reads the card and gives its lines to Emit.
class TWatch {
public:
  using TEmit = std::function<void(const std::string& Line)>;
  using TWallClock = std::function<int64_t()>;

  TWatch(bool JumpsOnly, TEmit Emit, TWallClock Clock);

  // Creates the driver and sets up the counters as the window does; raises "IO-card not
  // loaded!" without a card.
  void Start(const TCounterSettings& Settings);
  // Every 500 ms: the reading, the speed and the raw count (the reading alone with JumpsOnly,
  // for the summary's range).
  void ReadingTick();
  // Every 300 ms: a jump of the raw count, by the window's rule. The first tick only takes the
  // count: 0 before it is no movement of the encoder.
  void RawTick();
  std::string Summary(double Seconds) const;

  uint64_t Jumps() const { return FJumps; }

private:
  bool FJumpsOnly;
  TEmit FEmit;
  TWallClock FClock;
  bool FRawTaken = false;
  int32_t FLastRaw = 0;
  uint64_t FJumps = 0;
  double FMin = std::numeric_limits<double>::infinity();
  double FMax = -std::numeric_limits<double>::infinity();
};

// The watch until SIGINT, SIGTERM or SIGHUP, which end it with the summary and status 0; a
// closed output ends it quietly with status 0, any other failure to write with status 1; no
// card gives "IO-card not loaded!" on stderr and status 1. The card library must be loaded.
int RunWatch(bool JumpsOnly);

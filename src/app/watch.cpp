/*
 * Runs counter 1 in a terminal. ParseCommandLine decides whether main takes this path; RunWatch
 * then blocks the ending signals, starts a TWatch with the stored counter settings and drives its
 * two ticks from a steady clock, RawTick every 300 ms and ReadingTick every 500 ms. TWatch keeps
 * the state across ticks (the last raw count, the jump count and the reading range) and hands each
 * line to Emit. Emit writes and flushes stdout and stops the loop when a write fails. The line
 * builders format numbers with std::to_chars, which does not follow the locale.
 */
#include "watch.h"

#include "jumplog.h"
#include "kinicomp.h"
#include "sysutils.h"
#include "zelkio.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// A value whose fixed form does not fit the 64-character buffer, such as 1e70 with two decimals,
// gives "?" rather than a cut-off number.
std::string Fixed(double V, int Decimals) {
  char Buffer[64];
  const auto [End, Error] =
      std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::fixed, Decimals);
  return Error == std::errc() ? std::string(Buffer, End) : std::string("?");
}

} // namespace

// Arguments may come in any order, and a repeated option counts once.
TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine C;
  bool Others = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (A == "--watch")
      C.Watch = true;
    else if (A == "--jumps-only")
      C.JumpsOnly = true;
    else if (A == "--help" || A == "-h")
      C.Help = true;
    else
      Others = true;
  }
  // Help wins over any error: with --help or -h the other arguments are not checked.
  if (C.Help)
    return C;
  // Unknown arguments are an error only with --watch; without it they are left for the toolkit.
  // With "--jumps-only -x" the --jumps-only error is the one reported.
  if (C.JumpsOnly && !C.Watch)
    C.Error = "--jumps-only goes with --watch";
  else if (C.Watch && Others)
    C.Error = "--watch takes no other argument than --jumps-only";
  return C;
}

std::string WatchReadingLine(int64_t WallMs, double Reading, double Speed, int32_t Raw) {
  return IsoLocalTime(WallMs) + " reading " + Fixed(Reading, 2) + " speed " + Fixed(Speed, 2) +
         " raw " + JumpHex(Raw) + " " + std::to_string(Raw);
}

// Difference is the wrapped change: Before 0x7FFFFFF0 and After 0x80000010 give +32, not about
// -2^32, so the cast back to int32_t for JumpHex loses nothing.
std::string WatchJumpLine(int64_t WallMs, int32_t Before, int32_t After) {
  const int64_t Difference = RawChange(Before, After);
  return IsoLocalTime(WallMs) + " jump " + JumpHex(Before) + " -> " + JumpHex(After) + " diff " +
         JumpHex(static_cast<int32_t>(Difference)) + " " + JumpDecimal(Difference);
}

// FMin starts at +infinity and FMax at -infinity, so min > max means no reading that is a number
// was taken, and both are shown as "-".
std::string WatchSummaryLine(double Seconds, uint64_t Jumps, double MinReading, double MaxReading) {
  const bool Range = MinReading <= MaxReading;
  return "watched " + Fixed(Seconds, 1) + " s, " + std::to_string(Jumps) +
         (Jumps == 1 ? " jump" : " jumps") + ", reading min " +
         (Range ? Fixed(MinReading, 2) : "-") + " max " + (Range ? Fixed(MaxReading, 2) : "-");
}

TWatch::TWatch(bool JumpsOnly, TEmit Emit, TWallClock Clock)
    : FJumpsOnly(JumpsOnly), FEmit(std::move(Emit)), FClock(std::move(Clock)) {}

// Without a bound library the unbound IsCardOK answers 0, so this throws. A Multiplier of 0.0 is
// passed as ZeroMultiplierStandIn instead.
void TWatch::Start(const TCounterSettings& Settings) {
  CreateDriver(0);
  if (!IsCardOK())
    throw Exception("IO-card not loaded!");
  SetUpCounters(Settings.Multiplier == 0.0 ? ZeroMultiplierStandIn : Settings.Multiplier,
                Settings.Swap);
}

void TWatch::ReadingTick() {
  const double Reading = ReadCounter(1);
  // A NaN reading is left out of the range and does not spoil the later min and max.
  if (!std::isnan(Reading)) {
    FMin = std::min(FMin, Reading);
    FMax = std::max(FMax, Reading);
  }
  // With JumpsOnly the range is still kept for the summary, but no line is written.
  if (FJumpsOnly)
    return;
  const double Speed = ReadCntSpeed(1);
  const int32_t Raw = ReadCounterPhysValue(1);
  FEmit(WatchReadingLine(FClock(), Reading, Speed, Raw));
}

void TWatch::RawTick() {
  const int32_t Raw = ReadCounterPhysValue(1);
  if (FRawTaken && IsRawJump(FLastRaw, Raw)) {
    ++FJumps;
    FEmit(WatchJumpLine(FClock(), FLastRaw, Raw));
  }
  // Each count is compared with the previous tick, not with the last jump, so a drift below 100
  // counts per 300 ms is never counted.
  FRawTaken = true;
  FLastRaw = Raw;
}

std::string TWatch::Summary(double Seconds) const {
  return WatchSummaryLine(Seconds, FJumps, FMin, FMax);
}

int RunWatch(bool JumpsOnly) {
  // The ending signals are taken in turn by the loop below, also from the threads the card
  // library starts, which inherit the mask; a closed pipe is an error of the write.
  sigset_t Ends;
  sigemptyset(&Ends);
  for (int S : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&Ends, S);
  pthread_sigmask(SIG_BLOCK, &Ends, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // The Multiplier is read under the regional settings the window has.
  LoadRegionalSettings();

  // Status stays 0 for a closed pipe and becomes 1 only for another write error.
  int Status = 0;
  bool Stopped = false;
  // Once Stopped, every later line is dropped, the summary included.
  const auto Emit = [&](const std::string& Line) {
    if (Stopped)
      return;
    if (std::fputs((Line + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
      return;
    Stopped = true;
    if (errno != EPIPE) {
      std::fprintf(stderr, "countertest: cannot write the watch: %s\n", std::strerror(errno));
      Status = 1;
    }
  };
  TWatch W(JumpsOnly, Emit, WallClockMs);
  try {
    // Any exception from reading the stored settings or from Start ends the watch with status 1.
    W.Start(StoredCounterSettings(IniFilePath("", false)));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "countertest: %s\n", E.what());
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const Clock::time_point Begin = Clock::now();
  Clock::time_point NextRaw = Begin, NextReading = Begin;
  // A tick late by more than its period (a suspend) is not made up for.
  const auto Tick = [](Clock::time_point& Next, milliseconds Period, Clock::time_point Now) {
    Next += Period;
    if (Next <= Now)
      Next = Now + Period;
  };
  while (!Stopped) {
    Clock::time_point Now = Clock::now();
    // When both ticks are due, the raw tick runs first.
    if (Now >= NextRaw) {
      W.RawTick();
      Tick(NextRaw, milliseconds(300), Now);
    }
    if (Now >= NextReading) {
      W.ReadingTick();
      Tick(NextReading, milliseconds(500), Now);
    }
    // The wait is taken again after the ticks ran; a negative wait is clamped to 0, so
    // sigtimedwait only polls.
    const auto Wait = std::min(NextRaw, NextReading) - Clock::now();
    const auto Ns =
        std::max<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Wait).count(), 0);
    const timespec Timeout{time_t(Ns / 1000000000), long(Ns % 1000000000)};
    // sigtimedwait both sleeps until the next tick and takes an ending signal. It gives the
    // signal's number (> 0), or -1 on timeout or interruption, and then the loop goes on.
    if (sigtimedwait(&Ends, nullptr, &Timeout) > 0) {
      Emit(W.Summary(std::chrono::duration<double>(Clock::now() - Begin).count()));
      // Asked to end, it ends well, also where the terminal has gone with the summary.
      return 0;
    }
  }
  // Reached only after Emit stopped the loop: 0 for a closed pipe, else 1.
  return Status;
}

#pragma once

// Every line the card library says on stderr, by one rule. A fault is said when it first comes,
// then at most once every ten minutes with how often it came meanwhile, and it is "over" only
// once ten minutes have gone without it: a flaky file or a card that flaps says a few lines an
// hour, not one at every other sample. A fault whose end is news (the card is back, enable
// holds what was asked) says that end too: at once the first time in an hour, else by the same
// ten minutes, with the times it came meanwhile. So a fault says at most 7 lines in any hour.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "backend.h"

namespace zelkdrv {

class Messages;

class Notice {
public:
  static constexpr std::chrono::minutes Quiet{10};
  // How often the end of a fault may be said at once, after the line that said it came.
  static constexpr std::chrono::hours AtOnceEvery{1};

  // The fault is there at Time. Text (a callable giving the line without its end) is made only
  // when the line is said.
  template <typename F> void Came(Messages& M, std::chrono::nanoseconds Time, F&& Text);
  // The fault is not there at Time, and has no line of its own for that.
  void Went(Messages& M, std::chrono::nanoseconds Time) { Went(M, Time, nullptr); }
  // The fault is not there at Time; Back (a callable, made only when said) says so.
  template <typename F> void Went(Messages& M, std::chrono::nanoseconds Time, F&& Back);

  bool Active() const { return FActive; }
  // The times it came that no line has said yet.
  uint64_t Unsaid() const { return FMeanwhile; }

private:
  void Say(Messages& M, std::chrono::nanoseconds Time, const std::string& Text, const char* Then);

  bool FActive = false;
  bool FSaid = false;
  // The came line of the present time was said; its end may follow at once.
  bool FSaidThis = false;
  // It went, and that it did is still to be said.
  bool FBackDue = false;
  bool FSaidAtOnce = false;
  std::chrono::nanoseconds FLastSaid{};
  std::chrono::nanoseconds FLastWent{};
  std::chrono::nanoseconds FLastAtOnce{};
  // The times it came since the last line.
  uint64_t FMeanwhile = 0;
  // The last line that said it came, for the line that says it is over.
  std::string FText;
};

// Where the lines go, and the clock of the messages that are no sample's: which card is driven,
// a setting that is wrong, a call that failed. Those are said by the same rule, each text a
// fault of its own that comes and goes at once.
class Messages {
public:
  Messages(std::ostream& Err, Clock Now) : FErr(Err), FNow(std::move(Now)) {}

  std::chrono::nanoseconds Now() const { return FNow(); }
  // Says Text by the rule, as a fault named Key.
  void Say(const std::string& Key, const std::string& Text);
  void Say(const std::string& Text) { Say(Text, Text); }
  // Says the times such messages came again that are due now: over once ten minutes have gone
  // without them.
  void Due();

private:
  friend class Notice;
  void Line(const std::string& Text, uint64_t Meanwhile, const char* Then);

  std::ostream& FErr;
  Clock FNow;
  std::map<std::string, Notice> FOnce;
  // Of those, how many have times still to be said.
  std::size_t FPending = 0;
};

template <typename F> void Notice::Came(Messages& M, std::chrono::nanoseconds Time, F&& Text) {
  if (FActive) {
    // Still there: the times it came meanwhile are said once the quiet minutes are over.
    if (FMeanwhile > 0 && Time - FLastSaid >= Quiet)
      Say(M, Time, Text(), nullptr);
    return;
  }
  FActive = true;
  FBackDue = false;
  FSaidThis = false;
  if (!FSaid || Time - FLastSaid >= Quiet)
    Say(M, Time, Text(), nullptr);
  else
    ++FMeanwhile;
}

template <typename F> void Notice::Went(Messages& M, std::chrono::nanoseconds Time, F&& Back) {
  constexpr bool HasBack = !std::is_same_v<std::decay_t<F>, std::nullptr_t>;
  if (FActive) {
    FActive = false;
    FLastWent = Time;
    if constexpr (HasBack) {
      FBackDue = true;
      if (FSaidThis && (!FSaidAtOnce || Time - FLastAtOnce >= AtOnceEvery)) {
        FSaidAtOnce = true;
        FLastAtOnce = Time;
        M.Line(Back(), FMeanwhile, nullptr);
        FLastSaid = Time;
        FMeanwhile = 0;
        FBackDue = false;
        return;
      }
    }
  }
  if constexpr (HasBack) {
    if (FBackDue && Time - FLastSaid >= Quiet) {
      M.Line(Back(), FMeanwhile, nullptr);
      FLastSaid = Time;
      FMeanwhile = 0;
      FBackDue = false;
    }
  } else {
    if (FMeanwhile > 0 && !FActive && Time - FLastWent >= Quiet)
      Say(M, Time, FText, "over: not seen for 10 minutes");
  }
}

} // namespace zelkdrv

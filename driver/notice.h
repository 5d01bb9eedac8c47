#pragma once

// A fault that comes and goes, said on stderr when it first comes and then at most once every
// ten minutes, with how often it came in between: a flaky count says a few lines an hour, not
// one at every other read, and a fault that stops has its last times said all the same.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace zelkdrv {

class Notice {
public:
  static constexpr std::chrono::minutes Quiet{10};

  // The fault is there at Time. Text (a callable giving the line without its end) is made only
  // when the line is said.
  template <typename F> void Came(std::chrono::nanoseconds Time, std::ostream& Err, F&& Text) {
    if (FActive)
      return;
    FActive = true;
    if (FSaid && Time - FLastSaid < Quiet) {
      ++FMeanwhile;
      return;
    }
    Say(Time, Err, Text(), "");
  }
  // The fault is not there at Time; when it comes again, that is a new time. The times it came
  // that are still unsaid when the quiet minutes are over are said then, so that a fault that
  // has stopped is not left with times no one heard of.
  void Went(std::chrono::nanoseconds Time, std::ostream& Err) {
    FActive = false;
    if (FMeanwhile > 0 && Time - FLastSaid >= Quiet)
      Say(Time, Err, FText, "; over for now");
  }

private:
  void Say(std::chrono::nanoseconds Time, std::ostream& Err, std::string Text, const char* Now) {
    Err << "zelkdrv: " << Text;
    if (FMeanwhile > 0)
      Err << " (" << FMeanwhile << (FMeanwhile == 1 ? " more time" : " more times")
          << " since it was last said" << Now << ")";
    Err << '\n';
    FText = std::move(Text);
    FSaid = true;
    FLastSaid = Time;
    FMeanwhile = 0;
  }

  bool FActive = false;
  bool FSaid = false;
  std::chrono::nanoseconds FLastSaid{};
  uint64_t FMeanwhile = 0;
  // The line said last, for the times it came since.
  std::string FText;
};

} // namespace zelkdrv

#pragma once

// A fault that comes and goes, said on stderr when it first comes and then at most once every
// ten minutes, with how often it came in between: a flaky count says a few lines an hour, not
// one at every other read.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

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
    Err << "zelkdrv: " << Text();
    if (FMeanwhile > 0)
      Err << " (" << FMeanwhile << (FMeanwhile == 1 ? " more time" : " more times")
          << " since it was last said)";
    Err << '\n';
    FSaid = true;
    FLastSaid = Time;
    FMeanwhile = 0;
  }
  // The fault has ended; when it comes again, that is a new time.
  void Went() { FActive = false; }

private:
  bool FActive = false;
  bool FSaid = false;
  std::chrono::nanoseconds FLastSaid{};
  uint64_t FMeanwhile = 0;
};

} // namespace zelkdrv

#pragma once

// The card library's own clock for sampling a counter device: a function called at fixed times
// until it is stopped, so that the samples the speed is made of do not depend on who reads.

#include <chrono>
#include <functional>
#include <memory>

namespace zelkdrv {

// Calls its function every period from the moment it starts; dropping it stops the calls and
// waits for one that runs.
class Ticker {
public:
  virtual ~Ticker() = default;
};

using TickerStart = std::function<std::unique_ptr<Ticker>(std::chrono::nanoseconds Period,
                                                          std::function<void()> Tick)>;

// On a thread of its own and the steady clock. A tick that comes late is not made up for: the
// next one keeps to the period's beat. Every signal but the faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS) is blocked on that thread, since the program's signals are for its
// own threads to take. Throws std::system_error where no thread can be made; the caller's
// signal mask is then as it was.
std::unique_ptr<Ticker> StartThreadTicker(std::chrono::nanoseconds Period,
                                          std::function<void()> Tick);

} // namespace zelkdrv

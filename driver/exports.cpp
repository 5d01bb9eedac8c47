// The twelve exported functions of libzelkdrv.so, over one process-wide driver that reads the
// real environment and the steady clock, writes its messages to stderr and samples a counter
// device on a thread of its own. Everything else in the library is hidden.

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <pthread.h>

#include "driver.h"
#include "zelkdrv.h"

#define ZELKDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using zelkdrv::Driver;

std::chrono::nanoseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// The program calls from one thread only; the driver locks for its own sampling thread and for
// any other host that does not.
Driver& Card() {
  static Driver D({[](const char* Name) { return std::getenv(Name); }, SteadyNow, std::cerr,
                   nullptr, zelkdrv::StartThreadTicker});
  // A process forked while the driver samples a device gets a driver that samples it too.
  static const int AroundFork = ::pthread_atfork(
      [] { D.BeforeFork(); }, [] { D.AfterForkInParent(); }, [] { D.AfterForkInChild(); });
  static_cast<void>(AroundFork);
  return D;
}

void Failed(const char* Name, const char* What) noexcept {
  try {
    Card().Failed(Name, What);
  } catch (...) {
    // The driver itself could not be made: there is nothing to say it with.
  }
}

// No exception may cross the C interface, where a caller in C or one that expects none would be
// torn down by it: what failed is said, and the call answers as it does without a card.
template <typename R, typename Call> R Guarded(const char* Name, Call&& C) {
  try {
    return C();
  } catch (const std::exception& E) {
    Failed(Name, E.what());
  } catch (...) {
    Failed(Name, nullptr);
  }
  return R{};
}

} // namespace

ZELKDRV_EXPORT int32_t CreateDriver(int32_t Reserved) {
  return Guarded<int32_t>("CreateDriver", [&] { return Card().CreateDriver(Reserved); });
}

ZELKDRV_EXPORT int16_t IsCardOK(void) {
  return Guarded<int16_t>("IsCardOK", [&] { return Card().IsCardOK(); });
}

ZELKDRV_EXPORT int32_t EnableCounter(int32_t Counter, int32_t Enable) {
  return Guarded<int32_t>("EnableCounter", [&] { return Card().EnableCounter(Counter, Enable); });
}

ZELKDRV_EXPORT int32_t SetCounterMultiplier(int32_t Counter, double Multiplier) {
  return Guarded<int32_t>("SetCounterMultiplier",
                          [&] { return Card().SetCounterMultiplier(Counter, Multiplier); });
}

ZELKDRV_EXPORT int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  return Guarded<int32_t>("SetCntSpeedMultiplier",
                          [&] { return Card().SetCntSpeedMultiplier(Counter, Multiplier); });
}

ZELKDRV_EXPORT int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  return Guarded<int32_t>("SetCounterDirectionInverse",
                          [&] { return Card().SetCounterDirectionInverse(Counter, Inverse); });
}

ZELKDRV_EXPORT int32_t SetCounter(int32_t Counter, double Value) {
  return Guarded<int32_t>("SetCounter", [&] { return Card().SetCounter(Counter, Value); });
}

ZELKDRV_EXPORT double ReadCounter(int32_t Counter) {
  return Guarded<double>("ReadCounter", [&] { return Card().ReadCounter(Counter); });
}

ZELKDRV_EXPORT double ReadCntSpeed(int32_t Counter) {
  return Guarded<double>("ReadCntSpeed", [&] { return Card().ReadCntSpeed(Counter); });
}

ZELKDRV_EXPORT int32_t ReadCounterPhysValue(int32_t Counter) {
  return Guarded<int32_t>("ReadCounterPhysValue",
                          [&] { return Card().ReadCounterPhysValue(Counter); });
}

ZELKDRV_EXPORT int32_t LoadZelkIoCardChips(int32_t A, int32_t B, int32_t C) {
  return Guarded<int32_t>("LoadZelkIoCardChips",
                          [&] { return Card().LoadZelkIoCardChips(A, B, C); });
}

ZELKDRV_EXPORT int32_t EnableIO(int32_t Enable) {
  return Guarded<int32_t>("EnableIO", [&] { return Card().EnableIO(Enable); });
}

// The twelve exported functions of libzelkdrv.so, over one process-wide driver that reads the
// real environment and the steady clock and writes its messages to stderr. Everything else in
// the library is hidden.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "driver.h"
#include "zelkdrv.h"

#define ZELKDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using zelkdrv::Driver;

std::chrono::nanoseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// The program calls from one thread only; the lock is for any other host that does not.
struct Shared {
  std::mutex Lock;
  Driver Card{{[](const char* Name) { return std::getenv(Name); }, SteadyNow, std::cerr}};
};

Shared& Instance() {
  static Shared S;
  return S;
}

template <typename F> auto Locked(F&& Body) {
  Shared& S = Instance();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return Body(S.Card);
}

} // namespace

ZELKDRV_EXPORT int32_t CreateDriver(int32_t Reserved) {
  return Locked([=](Driver& D) { return D.CreateDriver(Reserved); });
}

ZELKDRV_EXPORT int16_t IsCardOK(void) {
  return Locked([](Driver& D) { return D.IsCardOK(); });
}

ZELKDRV_EXPORT int32_t EnableCounter(int32_t Counter, int32_t Enable) {
  return Locked([=](Driver& D) { return D.EnableCounter(Counter, Enable); });
}

ZELKDRV_EXPORT int32_t SetCounterMultiplier(int32_t Counter, double Multiplier) {
  return Locked([=](Driver& D) { return D.SetCounterMultiplier(Counter, Multiplier); });
}

ZELKDRV_EXPORT int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  return Locked([=](Driver& D) { return D.SetCntSpeedMultiplier(Counter, Multiplier); });
}

ZELKDRV_EXPORT int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  return Locked([=](Driver& D) { return D.SetCounterDirectionInverse(Counter, Inverse); });
}

ZELKDRV_EXPORT int32_t SetCounter(int32_t Counter, double Value) {
  return Locked([=](Driver& D) { return D.SetCounter(Counter, Value); });
}

ZELKDRV_EXPORT double ReadCounter(int32_t Counter) {
  return Locked([=](Driver& D) { return D.ReadCounter(Counter); });
}

ZELKDRV_EXPORT double ReadCntSpeed(int32_t Counter) {
  return Locked([=](Driver& D) { return D.ReadCntSpeed(Counter); });
}

ZELKDRV_EXPORT int32_t ReadCounterPhysValue(int32_t Counter) {
  return Locked([=](Driver& D) { return D.ReadCounterPhysValue(Counter); });
}

ZELKDRV_EXPORT int32_t LoadZelkIoCardChips(int32_t A, int32_t B, int32_t C) {
  return Locked([=](Driver& D) { return D.LoadZelkIoCardChips(A, B, C); });
}

ZELKDRV_EXPORT int32_t EnableIO(int32_t Enable) {
  return Locked([=](Driver& D) { return D.EnableIO(Enable); });
}

// The twelve exported functions of libzelkdrv.so, over one process-wide simulated card that
// runs on the steady clock. Everything else in the library is hidden.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "simcard.h"
#include "zelkdrv.h"

#define ZELKDRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using zelkdrv::SimCard;

constexpr int32_t True = -1;
constexpr int32_t False = 0;

int32_t Flag(bool Value) {
  return Value ? True : False;
}

std::chrono::nanoseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// The program calls from one thread only; the lock is for any other host that does not.
struct Shared {
  std::mutex Lock;
  SimCard Card{SteadyNow};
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

ZELKDRV_EXPORT int32_t CreateDriver(int32_t /*Reserved*/) {
  return Locked([](SimCard& Card) {
    if (!Card.Created())
      Card.Create(
          zelkdrv::ReadSimConfig([](const char* Name) { return std::getenv(Name); }, std::cerr));
    return Flag(Card.CardOK());
  });
}

ZELKDRV_EXPORT int16_t IsCardOK(void) {
  return Locked([](SimCard& Card) { return static_cast<int16_t>(Card.CardOK() ? -1 : 0); });
}

ZELKDRV_EXPORT int32_t EnableCounter(int32_t Counter, int32_t Enable) {
  return Locked([=](SimCard& Card) { return Flag(Card.EnableCounter(Counter, Enable != 0)); });
}

ZELKDRV_EXPORT int32_t SetCounterMultiplier(int32_t Counter, double Multiplier) {
  return Locked(
      [=](SimCard& Card) { return Flag(Card.SetCounterMultiplier(Counter, Multiplier)); });
}

ZELKDRV_EXPORT int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  return Locked([=](SimCard& Card) { return Flag(Card.SetSpeedMultiplier(Counter, Multiplier)); });
}

ZELKDRV_EXPORT int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  return Locked(
      [=](SimCard& Card) { return Flag(Card.SetDirectionInverse(Counter, Inverse != 0)); });
}

ZELKDRV_EXPORT int32_t SetCounter(int32_t Counter, double Value) {
  return Locked([=](SimCard& Card) { return Flag(Card.SetCounter(Counter, Value)); });
}

ZELKDRV_EXPORT double ReadCounter(int32_t Counter) {
  return Locked([=](SimCard& Card) { return Card.ReadCounter(Counter); });
}

ZELKDRV_EXPORT double ReadCntSpeed(int32_t Counter) {
  return Locked([=](SimCard& Card) { return Card.ReadSpeed(Counter); });
}

ZELKDRV_EXPORT int32_t ReadCounterPhysValue(int32_t Counter) {
  return Locked([=](SimCard& Card) { return Card.ReadPhys(Counter); });
}

// The arguments select what a real card reloads; the simulation always reloads everything.
ZELKDRV_EXPORT int32_t LoadZelkIoCardChips(int32_t /*A*/, int32_t /*B*/, int32_t /*C*/) {
  return Locked([](SimCard& Card) { return Flag(Card.LoadChips()); });
}

ZELKDRV_EXPORT int32_t EnableIO(int32_t Enable) {
  return Locked([=](SimCard& Card) { return Flag(Card.EnableIO(Enable != 0)); });
}

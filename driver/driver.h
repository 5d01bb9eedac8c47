#pragma once

// The driver behind libzelkdrv.so's twelve functions: one method for each, over the card chosen
// when it is created (the simulated card or a Linux counter device) and one Channel per counter.
// Its environment, clock and message stream are injected, so that tests run it on their own.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "backend.h"
#include "channel.h"
#include "simconfig.h"

namespace zelkdrv {

struct Environment {
  EnvLookup Env;
  Clock Now;
  std::ostream& Err;
};

class Driver {
public:
  explicit Driver(Environment E) : FEnv(std::move(E)) {}

  // Chooses the card and opens it. Once a card is open a second call only says whether it is
  // there (a device that went comes back by itself at a later read); without one, it chooses
  // and opens again.
  int32_t CreateDriver(int32_t Reserved);
  int16_t IsCardOK();
  int32_t EnableCounter(int32_t Counter, int32_t Enable);
  int32_t SetCounterMultiplier(int32_t Counter, double Multiplier);
  int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier);
  int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse);
  int32_t SetCounter(int32_t Counter, double Value);
  double ReadCounter(int32_t Counter);
  double ReadCntSpeed(int32_t Counter);
  int32_t ReadCounterPhysValue(int32_t Counter);
  int32_t LoadZelkIoCardChips(int32_t A, int32_t B, int32_t C);
  int32_t EnableIO(int32_t Enable);

private:
  // The counter brought up to the card's count, or null (no card, or no such counter).
  Channel* Poll(int32_t Counter);

  Environment FEnv;
  std::unique_ptr<Backend> FCard;
  std::array<Channel, 2> FChannels{};
};

} // namespace zelkdrv

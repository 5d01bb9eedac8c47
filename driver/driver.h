#pragma once

// The driver behind libzelkdrv.so's twelve functions: one method for each, over the card chosen
// when it is created (the simulated card or a Linux counter device) and one Channel per counter.
// Its environment, clock, message stream, file access and sampling clock are injected, so that
// tests run it on their own and at the times they choose. Its methods may be called from any
// thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>

#include "backend.h"
#include "channel.h"
#include "files.h"
#include "notice.h"
#include "simconfig.h"
#include "ticker.h"

namespace zelkdrv {

struct Environment {
  EnvLookup Env;
  Clock Now;
  std::ostream& Err;
  // How a device's files are reached; the system's calls where null.
  Files* Access = nullptr;
  // Starts the library's own sampling of a counter device; where null, no one samples but the
  // caller of Tick, as tests do at the times they set. Where it throws, the callers' reads take
  // the samples instead.
  TickerStart StartTicker = nullptr;
};

class Driver {
public:
  explicit Driver(Environment E);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Chooses the card and opens it. Once a card is open a second call says whether it is there
  // now, having looked for it where it went (a device comes back by itself at a later sample
  // too); without one, it chooses and opens again.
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

  // Takes the fixed-time samples the speed is made of: a device's every counter now (the
  // library's own clock calls this every Channel::SamplePeriod while it drives a device), the
  // simulated card's up to now. Whatever fails in a sample is said and the next one is taken
  // all the same: nothing thrown here may end the program from the library's own thread.
  void Tick() noexcept;

  // One of the twelve functions failed with an exception (What, where it says one): said by
  // the rule every message keeps, if anything can be said.
  void Failed(const char* Call, const char* What) noexcept;

  // Around fork(), as pthread_atfork's handlers. The child has no thread but the one that
  // forked: the lock is taken before, so that no tick of the clock holds it then, and the child
  // leaves the clock it inherits alone and starts one of its own at its first call.
  void BeforeFork();
  void AfterForkInParent();
  void AfterForkInChild();

private:
  // The driver's lock; the first call in a forked child starts the child's own clock under it.
  std::unique_lock<std::mutex> Lock();
  // The counter brought up to the card's count, or null (no card, or no such counter).
  Channel* Poll(int32_t Counter);
  // Starts the library's own clock for the device just opened; where it cannot start, says so
  // once and has the callers' reads take the samples on the same beat.
  void StartSampling();
  // A device's every counter now, as the fixed-time samples the speed is made of.
  void SampleDevice();
  // Takes what a read of the card gave.
  void Take(int32_t Counter, ReadResult R, const Sample& S, bool Timed);
  void SampleFailed(const char* What) noexcept;
  // The simulated card's fixed-time samples up to Now that the speed can still use.
  void CatchUp(std::chrono::nanoseconds Now);

  std::mutex FLock;
  Environment FEnv;
  // Every line the library says goes through here.
  Messages FSay;
  std::unique_ptr<Backend> FCard;
  std::array<Channel, 2> FChannels{};
  // A counter whose count moves so far between two samples that it nears what they can follow.
  std::array<Notice, 2> FFar{};
  Notice FSampleFailed;
  // The next fixed time of a card that is sampled when it is read.
  std::chrono::nanoseconds FNextSample{};
  // A device without the library's own clock: the callers' reads sample it.
  bool FSampleOnReads = false;
  // A forked child's clock is still to be started.
  bool FForked = false;
  // The clock a forked child inherits: its thread is not in the child, so it can neither be
  // stopped nor destroyed (its condition variable would wait for that thread for ever). Kept
  // rather than lost.
  Ticker* FInherited = nullptr;
  // Last, so that it stops first: a tick may be waiting for the lock.
  std::unique_ptr<Ticker> FTicker;
};

} // namespace zelkdrv

#include "driver.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "cardchoice.h"
#include "simcard.h"
#include "sysfscounter.h"

namespace zelkdrv {
namespace {

constexpr int32_t True = -1;
constexpr int32_t False = 0;

int32_t Flag(bool Value) {
  return Value ? True : False;
}

} // namespace

Driver::Driver(Environment E) : FEnv(std::move(E)), FSay(FEnv.Err, FEnv.Now) {}

// The ticker stops, waiting for a tick under way, before the card it samples goes.
Driver::~Driver() {
  FTicker.reset();
}

std::unique_lock<std::mutex> Driver::Lock() {
  std::unique_lock<std::mutex> Guard(FLock);
  if (FForked) {
    FForked = false;
    StartSampling();
  }
  return Guard;
}

void Driver::BeforeFork() {
  FLock.lock();
}

void Driver::AfterForkInParent() {
  FLock.unlock();
}

// Nothing but what fork's child may do: the clock starts at the child's first call, not here,
// where a child that only runs another program would start a thread for nothing.
void Driver::AfterForkInChild() {
  if (FTicker) {
    FInherited = FTicker.release();
    FForked = true;
  }
  FLock.unlock();
}

int32_t Driver::CreateDriver(int32_t /*Reserved*/) {
  const auto Guard = Lock();
  if (FCard) {
    Poll(1);
    return Flag(FCard->Present());
  }
  FChannels = {};
  const CardChoice Choice = ChooseCard(FEnv.Env, FSay);
  switch (Choice.What) {
  case CardChoice::Kind::Sim: {
    const SimConfig Config = ReadSimConfig(FEnv.Env, FSay);
    if (!Config.CardPresent) {
      FSay.Say("no card: the simulated card with ZELKDRV_NO_CARD=1 (" + Choice.Reason + ")");
      break;
    }
    FCard = std::make_unique<SimCard>(FEnv.Now, Config);
    FNextSample = FEnv.Now();
    FSay.Say("card: the simulated card (" + Choice.Reason + ")");
    break;
  }
  case CardChoice::Kind::Device: {
    auto Device = std::make_unique<SysfsCounter>(Choice, FEnv.Now, FSay,
                                                 FEnv.Access ? *FEnv.Access : SystemFiles());
    std::string Why;
    if (!Device->Open(Why)) {
      FSay.Say("no card: " + Choice.Name + ", " + Choice.Reason + ", cannot be read: " + Why);
      break;
    }
    FSay.Say("card: " + Device->Describe() + "; " + Choice.Reason);
    FCard = std::move(Device);
    StartSampling();
    break;
  }
  case CardChoice::Kind::None:
    FSay.Say("no card: " + Choice.Reason);
    break;
  }
  return Flag(FCard != nullptr);
}

void Driver::StartSampling() {
  FSampleOnReads = false;
  if (!FEnv.StartTicker)
    return;
  try {
    FTicker = FEnv.StartTicker(Channel::SamplePeriod, [this] { Tick(); });
    return;
  } catch (const std::exception& E) {
    FSay.Say("no sampling thread",
             std::string("cannot start the library's sampling thread (") + E.what() +
                 "); the counter is sampled at the program's reads instead, at most every " +
                 std::to_string(Channel::SamplePeriod.count()) + " ms");
  }
  FSampleOnReads = true;
  FNextSample = FEnv.Now();
}

void Driver::Take(int32_t Counter, ReadResult R, const Sample& S, bool Timed) {
  switch (R) {
  case ReadResult::Good: {
    Channel& C = FChannels[Counter - 1];
    Notice& Far = FFar[Counter - 1];
    if (!C.Take(S, Timed)) {
      Far.Went(FSay, S.Time);
      break;
    }
    Far.Came(FSay, S.Time, [&] {
      const int64_t Step = C.Step();
      const std::string Range = S.Modulus == 0 ? "18446744073709551616" : std::to_string(S.Modulus);
      // Half the range between two samples of the library's own.
      char PerSecond[32];
      std::snprintf(PerSecond, sizeof PerSecond, "%.0f",
                    (S.Modulus == 0 ? 0x1p64 : double(S.Modulus)) / 2.0 /
                        std::chrono::duration<double>(Channel::SamplePeriod).count());
      return "counter " + std::to_string(Counter) + " moved " +
             (Step < 0 ? std::to_string(0 - uint64_t(Step)) : std::to_string(Step)) +
             " counts in " +
             std::to_string(std::chrono::round<std::chrono::milliseconds>(C.StepSpan()).count()) +
             " ms, more than a quarter of the " + Range +
             " its count turns through: the axis nears the limit of what it can follow (a step "
             "of half of them between two of the library's samples, " +
             PerSecond +
             " counts a second, is taken the wrong way round without a sign; README, \"On a "
             "real encoder\")";
    });
    break;
  }
  case ReadResult::Bad:
    break;
  case ReadResult::Gone:
    for (Channel& Each : FChannels)
      Each.Lose();
    break;
  }
}

void Driver::CatchUp(std::chrono::nanoseconds Now) {
  // Only the times whose samples the speed can still use: older ones would be dropped unseen.
  const auto Oldest = Now - Channel::SpeedSpan - Channel::SamplePeriod;
  if (FNextSample < Oldest)
    FNextSample += (Oldest - FNextSample) / Channel::SamplePeriod * Channel::SamplePeriod;
  for (; FNextSample <= Now; FNextSample += Channel::SamplePeriod)
    for (int32_t Counter = 1; Counter <= int32_t(FChannels.size()); ++Counter) {
      Sample S;
      Take(Counter, FCard->ReadAt(Counter, FNextSample, S), S, true);
    }
}

void Driver::Tick() noexcept {
  try {
    std::lock_guard<std::mutex> Guard(FLock);
    try {
      if (!FCard)
        return;
      if (FCard->ReadsAnyTime())
        CatchUp(FEnv.Now());
      else
        SampleDevice();
      FSay.Due();
      FSampleFailed.Went(FSay, FEnv.Now());
    } catch (const std::exception& E) {
      SampleFailed(E.what());
    } catch (...) {
      SampleFailed(nullptr);
    }
  } catch (...) {
    // Not even the lock: the next tick tries again.
  }
}

// Where not even this can be said (no memory for the line), nothing is.
void Driver::SampleFailed(const char* What) noexcept {
  try {
    FSampleFailed.Came(FSay, FEnv.Now(), [What] {
      return std::string("a sample of the card failed (") +
             (What ? What : "an exception of no standard kind") + "); the library samples on";
    });
  } catch (...) {
  }
}

void Driver::Failed(const char* Call, const char* What) noexcept {
  try {
    std::lock_guard<std::mutex> Guard(FLock);
    const std::string Line = std::string(Call) + " failed";
    FSay.Say(Line, What ? Line + ": " + What : Line);
  } catch (...) {
  }
}

void Driver::SampleDevice() {
  FCard->KeepAsAsked();
  for (int32_t Counter = 1; Counter <= int32_t(FChannels.size()); ++Counter) {
    Sample S;
    Take(Counter, FCard->Read(Counter, S), S, true);
  }
}

Channel* Driver::Poll(int32_t Counter) {
  FSay.Due();
  if (!FCard || Counter < 1 || Counter > int32_t(FChannels.size()))
    return nullptr;
  if (FCard->ReadsAnyTime()) {
    CatchUp(FEnv.Now());
  } else if (FSampleOnReads) {
    // Not closer than the beat, so that the samples kept still span the speed's half second
    // however often the program reads.
    if (const auto Now = FEnv.Now(); Now >= FNextSample) {
      SampleDevice();
      FNextSample = Now + Channel::SamplePeriod;
    }
  }
  Sample S;
  Take(Counter, FCard->Read(Counter, S), S, false);
  return &FChannels[Counter - 1];
}

int16_t Driver::IsCardOK() {
  const auto Guard = Lock();
  Poll(1);
  return static_cast<int16_t>(FCard && FCard->Present() ? -1 : 0);
}

int32_t Driver::EnableCounter(int32_t Counter, int32_t Enable) {
  const auto Guard = Lock();
  if (Poll(Counter) == nullptr)
    return False;
  FCard->EnableCounter(Counter, Enable != 0);
  return True;
}

int32_t Driver::SetCounterMultiplier(int32_t Counter, double Multiplier) {
  const auto Guard = Lock();
  Channel* C = Poll(Counter);
  if (C == nullptr || !std::isfinite(Multiplier))
    return False;
  // The reading set last stays the base, and the counts since then are scaled anew: the
  // calibration rule NewFactor = OldFactor * (Measured / Counter) relies on exactly that.
  C->SetMultiplier(Multiplier);
  return True;
}

int32_t Driver::SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  const auto Guard = Lock();
  Channel* C = Poll(Counter);
  if (C == nullptr || !std::isfinite(Multiplier))
    return False;
  C->SetSpeedMultiplier(Multiplier);
  return True;
}

// The poll first counts the movement so far under the old direction.
int32_t Driver::SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  const auto Guard = Lock();
  Channel* C = Poll(Counter);
  if (C == nullptr)
    return False;
  C->SetInverse(Inverse != 0);
  return True;
}

int32_t Driver::SetCounter(int32_t Counter, double Value) {
  const auto Guard = Lock();
  Channel* C = Poll(Counter);
  if (C == nullptr || !std::isfinite(Value))
    return False;
  C->SetReading(Value);
  return True;
}

double Driver::ReadCounter(int32_t Counter) {
  const auto Guard = Lock();
  const Channel* C = Poll(Counter);
  return C ? C->Reading() : 0.0;
}

double Driver::ReadCntSpeed(int32_t Counter) {
  const auto Guard = Lock();
  const Channel* C = Poll(Counter);
  return C ? C->Speed(FEnv.Now()) : 0.0;
}

int32_t Driver::ReadCounterPhysValue(int32_t Counter) {
  const auto Guard = Lock();
  const Channel* C = Poll(Counter);
  return C ? C->Raw() : 0;
}

// The arguments select what a real card reloads; every card here reloads everything. The answer
// is whether the card is there once reloaded.
int32_t Driver::LoadZelkIoCardChips(int32_t /*A*/, int32_t /*B*/, int32_t /*C*/) {
  const auto Guard = Lock();
  if (!FCard)
    return False;
  FCard->Reload();
  for (Channel& C : FChannels)
    C.Restart();
  for (int32_t Counter = 1; Counter <= int32_t(FChannels.size()); ++Counter)
    Poll(Counter);
  return Flag(FCard->Present());
}

int32_t Driver::EnableIO(int32_t Enable) {
  const auto Guard = Lock();
  if (!FCard)
    return False;
  FCard->EnableIO(Enable != 0);
  return True;
}

} // namespace zelkdrv

#include "simcard.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace zelkdrv {
namespace {

constexpr double StrokeSeconds = 3.0;
constexpr double PauseSeconds = 1.0;
constexpr double CycleSeconds = 2 * (StrokeSeconds + PauseSeconds);
// Time zero lies in the middle of the forward stroke.
constexpr double StartPhase = StrokeSeconds / 2;

double Amplitude(double Rate) {
  return Rate * StrokeSeconds / std::numbers::pi;
}

double CycleTime(double Seconds) {
  double U = std::fmod(Seconds + StartPhase, CycleSeconds);
  return U < 0 ? U + CycleSeconds : U;
}

} // namespace

double AxisPosition(double Seconds, double Rate) {
  const double A = Amplitude(Rate);
  const double U = CycleTime(Seconds);
  const double W = std::numbers::pi / StrokeSeconds;
  if (U < StrokeSeconds)
    return -A * std::cos(W * U);
  if (U < StrokeSeconds + PauseSeconds)
    return A;
  if (U < 2 * StrokeSeconds + PauseSeconds)
    return A * std::cos(W * (U - StrokeSeconds - PauseSeconds));
  return -A;
}

double AxisVelocity(double Seconds, double Rate) {
  const double U = CycleTime(Seconds);
  const double W = std::numbers::pi / StrokeSeconds;
  if (U < StrokeSeconds)
    return Rate * std::sin(W * U);
  if (U < StrokeSeconds + PauseSeconds)
    return 0.0;
  if (U < 2 * StrokeSeconds + PauseSeconds)
    return -Rate * std::sin(W * (U - StrokeSeconds - PauseSeconds));
  return 0.0;
}

SimCard::SimCard(Clock Now) : FNow(std::move(Now)) {}

void SimCard::Create(const SimConfig& Config) {
  if (FCreated)
    return;
  FConfig = Config;
  FCreated = true;
  FOrigin = FLast = FNow();
  ResetChannels();
}

void SimCard::ResetChannels() {
  for (int32_t I = 0; I < int32_t(FChannels.size()); ++I) {
    Channel& C = FChannels[I];
    C.StartRaw = I == 0 ? FConfig.StartRaw : 0;
    C.Enabled = false;
    C.Count = C.ZeroCount = 0;
    C.Offset = 0.0;
    C.LastInput = Input(I + 1, Seconds());
  }
  FIOEnabled = false;
}

SimCard::Channel* SimCard::Find(int32_t Counter) {
  if (!CardOK() || Counter < 1 || Counter > int32_t(FChannels.size()))
    return nullptr;
  Advance();
  return &FChannels[Counter - 1];
}

double SimCard::Seconds() const {
  return std::chrono::duration<double>(FLast - FOrigin).count();
}

int64_t SimCard::Input(int32_t Counter, double T) const {
  if (Counter != 1)
    return 0;
  return static_cast<int64_t>(std::floor(AxisPosition(T, FConfig.Rate)));
}

// A glitch of the raw register only: the reading and the speed go on as the axis moves.
int64_t SimCard::Jump(int32_t Counter) const {
  if (Counter != 1 || FConfig.JumpEvery <= 0)
    return 0;
  return static_cast<int64_t>(std::floor(Seconds() / FConfig.JumpEvery)) % 2 == 1 ? JumpCounts : 0;
}

// Brings every counter up to the clock's time. Every change of a setting advances first, so that
// the movement before it is counted under the old setting.
void SimCard::Advance() {
  const auto Now = FNow();
  if (Now > FLast)
    FLast = Now;
  const double T = Seconds();
  for (int32_t I = 0; I < int32_t(FChannels.size()); ++I) {
    Channel& C = FChannels[I];
    const int64_t In = Input(I + 1, T);
    const int64_t Delta = In - C.LastInput;
    C.LastInput = In;
    if (C.Enabled)
      C.Count += C.Inverse ? -Delta : Delta;
  }
}

bool SimCard::EnableCounter(int32_t Counter, bool Enable) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return false;
  C->Enabled = Enable;
  return true;
}

bool SimCard::SetCounterMultiplier(int32_t Counter, double Multiplier) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return false;
  // The reading set last stays the base, and the counts since then are scaled anew: the
  // calibration rule NewFactor = OldFactor * (Measured / Counter) relies on exactly that.
  C->Multiplier = Multiplier;
  return true;
}

bool SimCard::SetSpeedMultiplier(int32_t Counter, double Multiplier) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return false;
  C->SpeedMultiplier = Multiplier;
  return true;
}

bool SimCard::SetDirectionInverse(int32_t Counter, bool Inverse) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return false;
  C->Inverse = Inverse;
  return true;
}

bool SimCard::SetCounter(int32_t Counter, double Value) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return false;
  C->ZeroCount = C->Count;
  C->Offset = Value;
  return true;
}

double SimCard::ReadCounter(int32_t Counter) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return 0.0;
  const int64_t Counted = C->Count - C->ZeroCount;
  // Exactly the value set, whatever the multiplier, until the counter moves.
  if (Counted == 0)
    return C->Offset;
  return C->Offset + static_cast<double>(Counted) * C->Multiplier;
}

double SimCard::ReadSpeed(int32_t Counter) {
  Channel* C = Find(Counter);
  if (C == nullptr || !C->Enabled || Counter != 1)
    return 0.0;
  const double V = AxisVelocity(Seconds(), FConfig.Rate);
  // A still axis reads 0, never -0, whatever the sign of the multiplier.
  if (V == 0.0 || C->SpeedMultiplier == 0.0)
    return 0.0;
  return (C->Inverse ? -V : V) * C->SpeedMultiplier;
}

int32_t SimCard::ReadPhys(int32_t Counter) {
  Channel* C = Find(Counter);
  if (C == nullptr)
    return 0;
  // The hardware register is 32 bits wide and wraps.
  return static_cast<int32_t>(static_cast<uint32_t>(C->StartRaw) +
                              static_cast<uint32_t>(C->Count + Jump(Counter)));
}

bool SimCard::LoadChips() {
  if (!CardOK())
    return false;
  Advance();
  ResetChannels();
  return true;
}

bool SimCard::EnableIO(bool Enable) {
  if (!CardOK())
    return false;
  FIOEnabled = Enable;
  return true;
}

} // namespace zelkdrv

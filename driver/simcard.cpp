/*
 * Simulates the card by taking counter 1's input from a fixed timetable of seconds since
 * construction, and adding its changes into registers while they are enabled. Every read, enable
 * and reload first calls Advance. Advance moves FLast forward, never back, and adds each enabled
 * register's input change since its last advance. Reload disables both counters, zeroes their
 * counts, resets LastInput to the present input and bumps the epoch.
 */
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
  // The stroke -A·cos(πU/3) peaks in speed at A·π/3, so A = Rate·3/π; Rate 250 gives about 238.7
  // counts.
  return Rate * StrokeSeconds / std::numbers::pi;
}

double CycleTime(double Seconds) {
  // fmod keeps the sign of negative seconds, so those are shifted into 0 to 8 s. At Seconds 0, U
  // is 1.5 and the position is -A·cos(π/2) = 0.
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

SimCard::SimCard(Clock Now, const SimConfig& Config) : FNow(std::move(Now)), FConfig(Config) {
  FOrigin = FLast = FNow();
  Reload();
}

void SimCard::Reload() {
  Advance();
  for (int32_t I = 0; I < int32_t(FRegisters.size()); ++I) {
    Register& R = FRegisters[I];
    // Only counter 1 starts at StartRaw.
    R.Start = I == 0 ? FConfig.StartRaw : 0;
    R.Enabled = false;
    R.Count = 0;
    R.LastInput = Input(I + 1, Seconds());
  }
  ++FEpoch;
}

double SimCard::Seconds() const {
  return std::chrono::duration<double>(FLast - FOrigin).count();
}

int64_t SimCard::Input(int32_t Counter, double T) const {
  if (Counter != 1)
    return 0;
  return static_cast<int64_t>(std::floor(AxisPosition(T, FConfig.Rate)));
}

// A glitch of the register as read: the count goes on as the axis moves.
int64_t SimCard::Jump(int32_t Counter) const {
  if (Counter != 1 || FConfig.JumpEvery <= 0)
    return 0;
  // With JumpEvery 2, seconds 2 to 4 give floor 1 (odd) and a jump of 4096, and seconds 4 to 6
  // give 0.
  return static_cast<int64_t>(std::floor(Seconds() / FConfig.JumpEvery)) % 2 == 1 ? JumpCounts : 0;
}

// Brings every register up to the clock's time. Enabling advances first, so that the movement
// before it is not counted.
void SimCard::Advance(std::chrono::nanoseconds Time) {
  // An earlier Time is not applied, so a read at a past time reads the present state.
  if (Time > FLast)
    FLast = Time;
  const double T = Seconds();
  for (int32_t I = 0; I < int32_t(FRegisters.size()); ++I) {
    Register& R = FRegisters[I];
    const int64_t In = Input(I + 1, T);
    if (R.Enabled)
      R.Count += In - R.LastInput;
    R.LastInput = In;
  }
}

ReadResult SimCard::Read(int32_t Counter, Sample& Out) {
  return ReadAt(Counter, FNow(), Out);
}

ReadResult SimCard::ReadAt(int32_t Counter, std::chrono::nanoseconds Time, Sample& Out) {
  if (Counter < 1 || Counter > int32_t(FRegisters.size()))
    return ReadResult::Bad;
  Advance(Time);
  const Register& R = FRegisters[Counter - 1];
  // The register is 32 bits wide and wraps.
  const uint32_t Count = static_cast<uint32_t>(R.Start) + static_cast<uint32_t>(R.Count);
  Out.Count = Count;
  Out.Floor = 0;
  Out.Modulus = uint64_t{1} << 32;
  Out.Raw = static_cast<int32_t>(Count + static_cast<uint32_t>(Jump(Counter)));
  Out.Time = FLast;
  Out.Epoch = FEpoch;
  return ReadResult::Good;
}

void SimCard::EnableCounter(int32_t Counter, bool Enable) {
  if (Counter < 1 || Counter > int32_t(FRegisters.size()))
    return;
  // Advancing before disabling counts the movement up to now.
  Advance();
  FRegisters[Counter - 1].Enabled = Enable;
}

} // namespace zelkdrv

/*
 * Keeps one process-wide State with the call log, the IsCardOK answer and per-counter values, all
 * reached through S(). Each extern "C" driver function records its name and its arguments as
 * doubles, then answers from that state or updates it. Symbol maps a name to one of those
 * functions for the program's binding to look up. The test-side setters and queues shape the
 * answers, and Reset replaces the whole state and binds again, so it must run before a test's
 * calls are checked.
 */
#include "fakedrv.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "zelkdrv.h"

namespace fakedrv {
namespace {

// Map operator[] creates an entry zeroed on first use, so a counter never set reads 0.0 and a raw
// value of 0.
struct CounterState {
  double Reading = 0.0;
  double Speed = 0.0;
  int32_t Phys = 0;
  std::deque<double> ReadingQueue;
  std::deque<int32_t> PhysQueue;
};

struct State {
  std::vector<Call> Log;
  // -1 answers the card as OK; SetCardOK(false) makes it 0.
  int16_t CardOK = -1;
  std::map<int32_t, CounterState> Counters;
};

// The function-local static is built on first use, so code in other files can use it during their
// static initialisation.
State& S() {
  static State Instance;
  return Instance;
}

// Args defaults to empty for calls without arguments; callers widen integer arguments to double.
void Record(const char* Name, std::vector<double> Args = {}) {
  S().Log.push_back(Call{Name, std::move(Args)});
}

} // namespace

// In fakebind.cpp, which sees the program's binding rather than the library's declarations.
void BindToProgram();

void Reset() {
  // Assigning a fresh State drops the log, counters and queues and puts CardOK back to -1 before
  // binding.
  S() = State{};
  BindToProgram();
}

const std::vector<Call>& Calls() {
  return S().Log;
}

std::vector<std::string> Names() {
  std::vector<std::string> Result;
  for (const Call& C : S().Log)
    Result.push_back(C.Name);
  return Result;
}

// Names are compared whole, so a "ReadCounterPhysValue" call does not count toward "ReadCounter".
int Count(std::string_view Name) {
  return static_cast<int>(std::count_if(S().Log.begin(), S().Log.end(),
                                        [Name](const Call& C) { return C.Name == Name; }));
}

// Only the log is emptied; card and counter values and queued answers stay.
void ClearCalls() {
  S().Log.clear();
}

void SetCardOK(bool Ok) {
  S().CardOK = Ok ? -1 : 0;
}
void SetCardOKValue(int16_t Value) {
  S().CardOK = Value;
}

void SetReading(int32_t Counter, double Value) {
  S().Counters[Counter].Reading = Value;
}
// operator[] inserts a zeroed entry when the counter is unknown, so this read can add a counter.
double Reading(int32_t Counter) {
  return S().Counters[Counter].Reading;
}
void SetSpeed(int32_t Counter, double Value) {
  S().Counters[Counter].Speed = Value;
}
void SetPhysValue(int32_t Counter, int32_t Value) {
  S().Counters[Counter].Phys = Value;
}

// New values go after any still queued, so queuing {1, 2} and then {3} answers 1, 2, 3.
void QueueReadings(int32_t Counter, std::vector<double> Values) {
  auto& Queue = S().Counters[Counter].ReadingQueue;
  Queue.insert(Queue.end(), Values.begin(), Values.end());
}

void QueuePhysValues(int32_t Counter, std::vector<int32_t> Values) {
  auto& Queue = S().Counters[Counter].PhysQueue;
  Queue.insert(Queue.end(), Values.begin(), Values.end());
}

} // namespace fakedrv

using fakedrv::Record;
using fakedrv::S;

extern "C" {

int32_t CreateDriver(int32_t Reserved) {
  Record("CreateDriver", {double(Reserved)});
  return 0;
}

int16_t IsCardOK(void) {
  Record("IsCardOK");
  return S().CardOK;
}

int32_t EnableCounter(int32_t Counter, int32_t Enable) {
  Record("EnableCounter", {double(Counter), double(Enable)});
  return 0;
}

int32_t SetCounterMultiplier(int32_t Counter, double Multiplier) {
  Record("SetCounterMultiplier", {double(Counter), Multiplier});
  return 0;
}

int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  Record("SetCntSpeedMultiplier", {double(Counter), Multiplier});
  return 0;
}

int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  Record("SetCounterDirectionInverse", {double(Counter), double(Inverse)});
  return 0;
}

// The reading is set as well, so a later ReadCounter with an empty queue answers Value.
int32_t SetCounter(int32_t Counter, double Value) {
  Record("SetCounter", {double(Counter), Value});
  S().Counters[Counter].Reading = Value;
  return 0;
}

double ReadCounter(int32_t Counter) {
  Record("ReadCounter", {double(Counter)});
  auto& C = S().Counters[Counter];
  // A queued value is used up and stays as the reading. With reading 5 and queue {7}, calls answer
  // 7 and then 7 again.
  if (!C.ReadingQueue.empty()) {
    C.Reading = C.ReadingQueue.front();
    C.ReadingQueue.pop_front();
  }
  return C.Reading;
}

double ReadCntSpeed(int32_t Counter) {
  Record("ReadCntSpeed", {double(Counter)});
  // Speed has no queue; it answers whatever SetSpeed last stored.
  return S().Counters[Counter].Speed;
}

int32_t ReadCounterPhysValue(int32_t Counter) {
  Record("ReadCounterPhysValue", {double(Counter)});
  auto& C = S().Counters[Counter];
  if (!C.PhysQueue.empty()) {
    C.Phys = C.PhysQueue.front();
    C.PhysQueue.pop_front();
  }
  return C.Phys;
}

int32_t LoadZelkIoCardChips(int32_t A, int32_t B, int32_t C) {
  Record("LoadZelkIoCardChips", {double(A), double(B), double(C)});
  return 0;
}

int32_t EnableIO(int32_t Enable) {
  Record("EnableIO", {double(Enable)});
  return 0;
}

} // extern "C"

void* fakedrv::Symbol(const char* Name) {
  struct Entry {
    const char* Name;
    void* Address;
  };
  // Casting to void* lets one table hold functions of different signatures; whoever looks one up
  // must cast it back to its own type.
  static const Entry Table[] = {
      {"CreateDriver", reinterpret_cast<void*>(&CreateDriver)},
      {"IsCardOK", reinterpret_cast<void*>(&IsCardOK)},
      {"EnableCounter", reinterpret_cast<void*>(&EnableCounter)},
      {"SetCounterMultiplier", reinterpret_cast<void*>(&SetCounterMultiplier)},
      {"SetCntSpeedMultiplier", reinterpret_cast<void*>(&SetCntSpeedMultiplier)},
      {"SetCounterDirectionInverse", reinterpret_cast<void*>(&SetCounterDirectionInverse)},
      {"SetCounter", reinterpret_cast<void*>(&SetCounter)},
      {"ReadCounter", reinterpret_cast<void*>(&ReadCounter)},
      {"ReadCntSpeed", reinterpret_cast<void*>(&ReadCntSpeed)},
      {"ReadCounterPhysValue", reinterpret_cast<void*>(&ReadCounterPhysValue)},
      {"LoadZelkIoCardChips", reinterpret_cast<void*>(&LoadZelkIoCardChips)},
      {"EnableIO", reinterpret_cast<void*>(&EnableIO)},
  };
  // A linear search by name; a name missing from the table gives nullptr.
  for (const Entry& E : Table)
    if (std::string_view(E.Name) == Name)
      return E.Address;
  return nullptr;
}

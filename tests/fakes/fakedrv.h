#pragma once

// A recording stand-in for the card's driver library. It defines the same twelve functions as
// libzelkdrv.so, logs every call with its arguments, in order, and answers with values the test
// scripts. Reset() binds it to the program's card binding, in place of the library the program
// loads.
//
// After Reset(): the card is OK (IsCardOK returns -1), every reading, speed and raw value is 0,
// and the queues are empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fakedrv {

struct Call {
  std::string Name;
  std::vector<double> Args; // in order; integers are exact in a double
};

void Reset();

// The address of the fake's function Name, or null: what the program's binding looks up.
void* Symbol(const char* Name);

const std::vector<Call>& Calls();
// The names of the calls so far, in order; handy for comparing a whole sequence.
std::vector<std::string> Names();
int Count(std::string_view Name);
void ClearCalls();

void SetCardOK(bool Ok);
// The exact 16-bit value IsCardOK returns, for checking that any nonzero value counts as true.
void SetCardOKValue(int16_t Value);

// The value ReadCounter(Counter) returns. SetCounter(Counter, v) sets it too.
void SetReading(int32_t Counter, double Value);
double Reading(int32_t Counter);
void SetSpeed(int32_t Counter, double Value);
void SetPhysValue(int32_t Counter, int32_t Value);

// Successive answers for ReadCounter / ReadCounterPhysValue. Each queued value is answered once
// and stays the counter's current value; when the queue is empty the current value is answered.
void QueueReadings(int32_t Counter, std::vector<double> Values);
void QueuePhysValues(int32_t Counter, std::vector<int32_t> Values);

} // namespace fakedrv

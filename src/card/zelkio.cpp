/*
 * Keeps the 21 relative slots of counter 1 in plain global arrays. A slot reads ReadCounter(1)
 * minus its base, SetRelCounter moves that base, and the save and restore pair round-trips every
 * slot through RelCounterSaved.
 */
#include "zelkio.h"

double RelCounterBase[RelCounterCount] = {};
double RelCounterSaved[RelCounterCount] = {};

namespace {

bool ValidSlot(int32_t Index) {
  return Index >= 0 && Index < RelCounterCount;
}

} // namespace

double ReadRelCounter(int32_t Index) {
  if (!ValidSlot(Index))
    return 0.0;
  return ReadCounter(1) - RelCounterBase[Index];
}

void SetRelCounter(int32_t Index, double Value) {
  if (!ValidSlot(Index))
    return;
  // With counter 1 at 250 and a Value of 40, the base becomes 210.
  RelCounterBase[Index] = ReadCounter(1) - Value;
  RelCounterSaved[Index] = Value;
}

void SaveRelCounters() {
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    RelCounterSaved[Index] = ReadRelCounter(Index);
}

void RestoreRelCounters() {
  for (int32_t Index = 0; Index < RelCounterCount; ++Index)
    SetRelCounter(Index, RelCounterSaved[Index]);
}

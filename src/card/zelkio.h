#pragma once

// The card binding: the driver library's twelve functions (from zelkdrv.h) and a table of 21
// relative readings of counter 1. Each slot keeps a base, so that it reads counter 1 minus its
// base; saving and restoring the slots around a change of counter 1 (its direction, its
// multipliers, a zeroing) carries every relative reading across that change unaltered.

#include <cstdint>

#include "zelkdrv.h"

// Truth flags as the driver library takes them.
constexpr int32_t DrvTrue = -1;
constexpr int32_t DrvFalse = 0;

constexpr int32_t DrvFlag(bool Value) {
  return Value ? DrvTrue : DrvFalse;
}

constexpr int RelCounterCount = 21;

extern double RelCounterBase[RelCounterCount];
extern double RelCounterSaved[RelCounterCount];

// Slot Index's reading; 0.0 for an index outside 0..20, without touching the driver.
double ReadRelCounter(int32_t Index);
// Makes slot Index read Value now; an index outside 0..20 is ignored.
void SetRelCounter(int32_t Index, double Value);
// Remembers every slot's reading, reading counter 1 afresh for each slot.
void SaveRelCounters();
// Makes every slot read again what SaveRelCounters remembered.
void RestoreRelCounters();

#pragma once

// The Zelk I/O card's driver library. The program links against libzelkdrv.so by name, so a
// vendor library with these twelve exports can replace the simulated card without a rebuild.
// Truth flags are 32-bit integers: -1 for true, 0 for false. Apart from IsCardOK, the program
// never looks at a result.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t CreateDriver(int32_t Reserved);
int16_t IsCardOK(void);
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

#ifdef __cplusplus
}
#endif

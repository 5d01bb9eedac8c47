/* A driver library that lacks EnableIO: the program must refuse to start with it. */

#include "zelkdrv.h"

/* Returns Reserved unchanged. Like the other functions here, it works its answer out from its
   arguments and keeps no state. */
int32_t CreateDriver(int32_t Reserved) {
  return Reserved;
}
int16_t IsCardOK(void) {
  return -1;
}
int32_t EnableCounter(int32_t Counter, int32_t Enable) {
  return Counter + Enable;
}
int32_t SetCounterMultiplier(int32_t Counter, double Multiplier) {
  /* (Multiplier > 0) adds 1 for a positive multiplier, so counter 2 with multiplier 0.5 returns 3,
     and with 0 returns 2. */
  return Counter + (Multiplier > 0);
}
int32_t SetCntSpeedMultiplier(int32_t Counter, double Multiplier) {
  return Counter + (Multiplier > 0);
}
int32_t SetCounterDirectionInverse(int32_t Counter, int32_t Inverse) {
  return Counter + Inverse;
}
int32_t SetCounter(int32_t Counter, double Value) {
  return Counter + (Value > 0);
}
/* The counter number comes back as a double, so counter 3 reads 3.0. */
double ReadCounter(int32_t Counter) {
  return Counter;
}
double ReadCntSpeed(int32_t Counter) {
  return Counter;
}
int32_t ReadCounterPhysValue(int32_t Counter) {
  return Counter;
}
int32_t LoadZelkIoCardChips(int32_t A, int32_t B, int32_t C) {
  return A + B + C;
}

/*
 * Reads the Multiplier and Swap the window stored, and drives counters 1 and 2 with them through
 * the driver calls, wrapping each change in SaveRelCounters and RestoreRelCounters.
 */
#include "countersetup.h"

#include "inifiles.h"
#include "kcomp.h"
#include "kinicomp.h"
#include "zelkio.h"

TCounterSettings StoredCounterSettings(const std::string& Path) {
  TCounterSettings S;
  // An empty Path gives the defaults without opening any INI file.
  if (Path.empty())
    return S;
  TIniFile Ini(Path);
  // An empty text is no value: the window keeps its own then.
  const std::string Multiplier = Ini.ReadString(CounterSection, MultiplierKey, "");
  if (!Multiplier.empty())
    S.Multiplier = StoredCounterValue(Multiplier, MultiplierDecimals);
  const std::string Swap = Ini.ReadString(CounterSection, SwapKey, "");
  if (!Swap.empty())
    S.Swap = StoredCheckBoxState(Swap) == cbChecked;
  return S;
}

void ApplyCounterDirection(bool Swap) {
  SaveRelCounters();
  SetCounterDirectionInverse(1, DrvFlag(Swap));
  RestoreRelCounters();
}

void SetUpCounters(double Multiplier, bool Swap) {
  ApplyCounterDirection(Swap);
  // A second save around the multipliers and the zeroing, after the direction change's own save
  // and restore.
  SaveRelCounters();
  SetCounterMultiplier(1, Multiplier);
  SetCntSpeedMultiplier(1, Multiplier);
  SetCounterMultiplier(2, 0.0001);
  EnableCounter(1, DrvTrue);
  EnableCounter(2, DrvTrue);
  SetCounter(2, 0.0);
  SetCounter(1, 0.0);
  RestoreRelCounters();
}

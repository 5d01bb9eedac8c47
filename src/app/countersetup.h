#pragma once

// How the program sets up the card's counters, and the settings it does it with, shared by the
// window and the watch from a terminal, so that both drive the card the same way.

#include <string>

// The Multiplier and the Swap box as the window keeps them in its INI file.
inline constexpr const char* CounterSection = "FormCounterTest-Params";
inline constexpr const char* MultiplierKey = "Mult";
inline constexpr const char* SwapKey = "CBSwapEncoder";
inline constexpr double DefaultMultiplier = 0.071439;
inline constexpr int MultiplierDecimals = 6;
// A multiplier of 0 would stop the reading: this one stands in for it at start.
inline constexpr double ZeroMultiplierStandIn = 0.09;

struct TCounterSettings {
  double Multiplier = DefaultMultiplier;
  bool Swap = true;
};

// The settings as the window reads them from the INI file at Path when it opens (a missing file
// or key gives the window's own value), without writing anything.
TCounterSettings StoredCounterSettings(const std::string& Path);

// Counter 1's direction, the relative readings carried across the change.
void ApplyCounterDirection(bool Swap);

// After the driver has been created and the card found: counter 1's direction and multipliers,
// counter 2's, both enabled and zeroed, the relative readings carried across.
void SetUpCounters(double Multiplier, bool Swap);

#pragma once

// The card binding: the driver library's twelve functions, bound at start from the library the
// program loads itself, and a table of 21 relative readings of counter 1. Each slot keeps a base,
// so that it reads counter 1 minus its base; saving and restoring the slots around a change of
// counter 1 (its direction, its multipliers, a zeroing) carries every relative reading across
// that change unaltered.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The driver library's functions, called through the library that LoadDriverLibrary or
// BindDriver bound. Before that every call answers as without a card: IsCardOK false, readings 0.
int32_t CreateDriver(int32_t Reserved);
int16_t IsCardOK();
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

// Finds each of the twelve functions through Lookup (a name to its address, or null) and binds
// them all when every one is found. Gives the names not found, in the order above; then nothing
// is bound and the functions bound before stay.
std::vector<std::string> BindDriver(const std::function<void*(const char* Name)>& Lookup);

// Loads the driver library at Path, which must be absolute (no search path is ever used), and
// binds its functions. Gives the empty text on success, else a message naming the library and
// what is wrong: a missing or unloadable file, or the functions it lacks.
std::string LoadDriverLibrary(const std::string& Path);

// Where the program at ProgramFile finds its driver library (ProgramLibraryPath).
std::string DriverLibraryPath(const std::string& ProgramFile);

inline constexpr const char* DriverLibraryName = "libzelkdrv.so";

// Truth flags as the driver library takes them.
constexpr int32_t DrvTrue = -1;
constexpr int32_t DrvFalse = 0;

constexpr int32_t DrvFlag(bool Value) {
  return Value ? DrvTrue : DrvFalse;
}

// A change of the raw count between two of its reads by more than this many counts is a jump.
constexpr int64_t RawJumpMark = 100;

// The raw count's change from From to To, the shorter way round its 32 bits: -2^31 to 2^31-1.
constexpr int64_t RawChange(int32_t From, int32_t To) {
  return static_cast<int32_t>(static_cast<uint32_t>(To) - static_cast<uint32_t>(From));
}

// Whether the raw count jumped from From to To: it changed by more than RawJumpMark either way.
constexpr bool IsRawJump(int32_t From, int32_t To) {
  const int64_t C = RawChange(From, To);
  return C > RawJumpMark || C < -RawJumpMark;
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

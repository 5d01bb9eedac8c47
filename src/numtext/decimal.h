#pragma once

// Exact decimal rounding of doubles, halfway cases away from zero. Internal to numtext.

namespace numtext_detail {

// The significant digits of a positive value: Value = 0.Digits x 10^Exponent, with Count
// digits and no trailing zeros.
struct TDecimalDigits {
  char Digits[20];
  int Count;
  int Exponent;
};

// Mag is positive and finite; Precision lies between 1 and 18.
TDecimalDigits RoundSignificant(double Mag, int Precision);

// Room that RoundFixed needs for any value below 10^18 with up to 18 decimals.
inline constexpr int FixedBufferSize = 48;

// Writes Mag rounded to Decimals (0 to 18) as "I.FFF" ('.' as the point, none for 0 decimals)
// and returns the length. Mag is finite, not negative and below 10^18.
int RoundFixed(double Mag, int Decimals, char* Buf);

// True when Mag x 10^K lies exactly halfway between two whole numbers.
bool IsHalfway(double Mag, int K);

} // namespace numtext_detail

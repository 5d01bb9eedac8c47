#include "decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

// std::to_chars prints the exact binary value correctly rounded, but breaks exact ties toward
// the even digit. Ties are rare and easy to recognise from the binary form, so everything
// else is taken from to_chars as it stands.

namespace numtext_detail {

namespace {

// Adds one unit in the last digit of a run of digits (a '.' among them is skipped). Returns
// true when the carry runs out of the front, that is when every digit was a '9'.
bool IncrementDigits(char* Digits, int Len) {
  for (int I = Len - 1; I >= 0; --I) {
    if (Digits[I] == '.')
      continue;
    if (Digits[I] != '9') {
      ++Digits[I];
      return false;
    }
    Digits[I] = '0';
  }
  return true;
}

// Splits to_chars' scientific output "d.ddde+XX" into its digits and its exponent.
int ParseScientific(const char* First, const char* Last, char* Digits, int& Exponent) {
  int Count = 0;
  const char* P = First;
  for (; P != Last && *P != 'e'; ++P)
    if (*P != '.')
      Digits[Count++] = *P;
  ++P; // 'e'
  const bool Negative = *P == '-';
  ++P; // sign
  int X = 0;
  for (; P != Last; ++P)
    X = X * 10 + (*P - '0');
  Exponent = Negative ? -X : X;
  return Count;
}

} // namespace

bool IsHalfway(double Mag, int K) {
  const auto Bits = std::bit_cast<std::uint64_t>(Mag);
  const int BiasedExponent = static_cast<int>((Bits >> 52) & 0x7FF);
  std::uint64_t M = Bits & ((std::uint64_t{1} << 52) - 1);
  int E = -1074;
  if (BiasedExponent != 0) {
    M |= std::uint64_t{1} << 52;
    E = BiasedExponent - 1075;
  }
  if (M == 0)
    return false;
  // Mag = Odd x 2^(E + Zeros). Twice Mag x 10^K is an odd whole number exactly when the power
  // of two cancels and, for K below 0, Odd holds the factor 5^-K of the divisor.
  const int Zeros = std::countr_zero(M);
  if (E + Zeros != -K - 1)
    return false;
  if (K >= 0)
    return true;
  if (-K > 22) // 5^23 exceeds any 53-bit significand
    return false;
  std::uint64_t Pow5 = 1;
  for (int I = 0; I < -K; ++I)
    Pow5 *= 5;
  return (M >> Zeros) % Pow5 == 0;
}

TDecimalDigits RoundSignificant(double Mag, int Precision) {
  TDecimalDigits D{};
  char Buf[40];
  char Digits[24];
  int X = 0;
  // One digit more than wanted: when it is not a 5 it settles the rounding by itself.
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Mag, std::chars_format::scientific, Precision);
  ParseScientific(Buf, R.ptr, Digits, X);
  const char Next = Digits[Precision];
  bool Up = false;
  if (IsHalfway(Mag, Precision - 1 - X)) {
    Up = true;
  } else if (Next != '5') {
    Up = Next > '5';
  } else {
    // Not a tie, so to_chars' own rounding at the wanted precision is the right one.
    R = std::to_chars(Buf, Buf + sizeof Buf, Mag, std::chars_format::scientific, Precision - 1);
    ParseScientific(Buf, R.ptr, Digits, X);
  }
  if (Up && IncrementDigits(Digits, Precision)) {
    Digits[0] = '1';
    ++X;
  }
  int Count = Precision;
  while (Count > 1 && Digits[Count - 1] == '0')
    --Count;
  std::memcpy(D.Digits, Digits, static_cast<std::size_t>(Count));
  D.Count = Count;
  D.Exponent = X + 1;
  return D;
}

int RoundFixed(double Mag, int Decimals, char* Buf) {
  char* const End = Buf + FixedBufferSize;
  if (!IsHalfway(Mag, Decimals))
    return static_cast<int>(std::to_chars(Buf, End, Mag, std::chars_format::fixed, Decimals).ptr -
                            Buf);
  // The exact value ends in a 5 just past the wanted decimals: drop it and round up.
  auto R = std::to_chars(Buf, End, Mag, std::chars_format::fixed, Decimals + 1);
  int Len = static_cast<int>(R.ptr - Buf) - 1;
  if (Decimals == 0)
    --Len; // the point
  if (IncrementDigits(Buf, Len)) {
    std::memmove(Buf + 1, Buf, static_cast<std::size_t>(Len));
    Buf[0] = '1';
    ++Len;
  }
  return Len;
}

} // namespace numtext_detail

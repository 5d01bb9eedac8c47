#include "numtext.h"

#include "decimal.h"
#include "sysutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

using numtext_detail::TDecimalDigits;

namespace {

// The general format keeps 15 significant digits; the number format at most 18.
constexpr int GeneralPrecision = 15;
constexpr int NumberPrecision = 18;
constexpr int MaxDecimals = 18;
constexpr int OversizeDecimals = 2;

const char* NonFiniteText(double Value) {
  return std::isnan(Value) ? "NAN" : "INF";
}

void AppendScientific(std::string& Out, const TDecimalDigits& D, char DecimalSeparator) {
  Out += D.Digits[0];
  if (D.Count > 1) {
    Out += DecimalSeparator;
    Out.append(D.Digits + 1, static_cast<std::size_t>(D.Count - 1));
  }
  Out += 'E';
  int X = D.Exponent - 1;
  if (X < 0) {
    Out += '-';
    X = -X;
  }
  char Buf[8];
  Out.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, X).ptr);
}

std::string GeneralFormat(double Value) {
  if (Value == 0)
    return "0";
  if (!std::isfinite(Value))
    return NonFiniteText(Value);
  const char Separator = FormatSettings().DecimalSeparator;
  const TDecimalDigits D = numtext_detail::RoundSignificant(std::fabs(Value), GeneralPrecision);
  std::string Out;
  if (Value < 0)
    Out += '-';
  if (D.Exponent < -3 || D.Exponent > GeneralPrecision) {
    AppendScientific(Out, D, Separator);
  } else if (D.Exponent >= 1) {
    const int Whole = D.Exponent;
    const int Shown = std::min(Whole, D.Count);
    Out.append(D.Digits, static_cast<std::size_t>(Shown));
    Out.append(static_cast<std::size_t>(Whole - Shown), '0');
    if (D.Count > Whole) {
      Out += Separator;
      Out.append(D.Digits + Whole, static_cast<std::size_t>(D.Count - Whole));
    }
  } else {
    Out += '0';
    Out += Separator;
    Out.append(static_cast<std::size_t>(-D.Exponent), '0');
    Out.append(D.Digits, static_cast<std::size_t>(D.Count));
  }
  return Out;
}

int WholeDigits(std::uint64_t N) {
  int Count = 0;
  for (; N != 0; N /= 10)
    ++Count;
  return Count;
}

std::string NumberFormat(int Decimals, double Value) {
  if (!std::isfinite(Value))
    return NonFiniteText(Value);
  if (Decimals > MaxDecimals)
    Decimals = OversizeDecimals;
  const TFormatSettings& Settings = FormatSettings();
  const double Mag = std::fabs(Value);
  std::string Out;

  // From 10^18 on the whole part alone exceeds 18 digits. The doubles just below it are whole
  // numbers, so rounding never carries one of them up to 10^18.
  if (Mag >= 1e18) {
    if (Value < 0)
      Out += '-';
    AppendScientific(Out, numtext_detail::RoundSignificant(Mag, NumberPrecision),
                     Settings.DecimalSeparator);
    return Out;
  }

  // Decimals beyond the 18th significant digit are shown as zeros.
  const int Rounded =
      std::min(Decimals, NumberPrecision - WholeDigits(static_cast<std::uint64_t>(Mag)));
  char Buf[numtext_detail::FixedBufferSize];
  const int Len = numtext_detail::RoundFixed(Mag, Rounded, Buf);
  const int WholeLen = Rounded > 0 ? Len - Rounded - 1 : Len;

  // A value that rounds to zero shows no minus, so neither zero nor negative zero ever does.
  const bool IsZero = std::all_of(Buf, Buf + Len, [](char C) { return C == '0' || C == '.'; });
  if (Value < 0 && !IsZero)
    Out += '-';
  // A NUL thousand separator means none: it could never be shown.
  for (int I = 0; I < WholeLen; ++I) {
    if (I > 0 && (WholeLen - I) % 3 == 0 && Settings.ThousandSeparator != '\0')
      Out += Settings.ThousandSeparator;
    Out += Buf[I];
  }
  if (Decimals > 0) {
    Out += Settings.DecimalSeparator;
    Out.append(Buf + WholeLen + 1, static_cast<std::size_t>(Rounded));
    Out.append(static_cast<std::size_t>(Decimals - Rounded), '0');
  }
  return Out;
}

} // namespace

std::string FormatDesim(int Desim, double Value) {
  return Desim < 0 ? GeneralFormat(Value) : NumberFormat(Desim, Value);
}

int CountDecimals(double Value) {
  // An infinite or undefined value has no fraction to count.
  if (!std::isfinite(Value))
    return -1;
  // trunc is exact for every double and so is the difference, so no integer type limits the
  // range: I is the exact whole part however large the value is.
  const double F = std::fabs(Value - std::trunc(Value));
  if (F == 0)
    return -1;
  // The count follows the general form of F: "0.", -E zeros and the digits when it is fixed,
  // the negated exponent when it is scientific, and a fraction rounding to "1" is whole.
  const TDecimalDigits D = numtext_detail::RoundSignificant(F, GeneralPrecision);
  if (D.Exponent >= 1)
    return -1;
  if (D.Exponent >= -3)
    return D.Count - D.Exponent;
  return 1 - D.Exponent;
}

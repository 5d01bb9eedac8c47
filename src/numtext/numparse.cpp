#include "numtext.h"

#include "sysutils.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr char NoBreakSpace = '\xA0';

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// A number as read: its digits before and after the point, its exponent and its sign.
struct TNumberScan {
  std::string_view Whole;
  std::string_view Fraction;
  std::int64_t Exponent = 0;
  bool Negative = false;
};

// Exponents beyond this are far outside the double range whatever the mantissa's length.
constexpr std::int64_t ExponentLimit = 1'000'000'000'000;

std::int64_t ReadExponent(std::string_view T, std::size_t& I) {
  std::int64_t X = 0;
  for (; I < T.size() && IsDigit(T[I]); ++I)
    if (X < ExponentLimit)
      X = X * 10 + (T[I] - '0');
  return X;
}

std::string_view ReadDigits(std::string_view T, std::size_t& I) {
  const std::size_t Start = I;
  while (I < T.size() && IsDigit(T[I]))
    ++I;
  return T.substr(Start, I - Start);
}

// The whole and fraction digits taken together as one run of digits.
class TDigitRun {
public:
  TDigitRun(std::string_view A, std::string_view B) : A_(A), B_(B) {}
  std::size_t Size() const { return A_.size() + B_.size(); }
  char operator[](std::size_t I) const { return I < A_.size() ? A_[I] : B_[I - A_.size()]; }

private:
  std::string_view A_;
  std::string_view B_;
};

constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest double to Digits x 10^Scale. False when that is too large for a double; a value
// too small for one is 0.
bool DigitsToDouble(const TDigitRun& Digits, std::int64_t Scale, double& Out) {
  std::size_t First = 0;
  std::size_t Last = Digits.Size();
  while (First < Last && Digits[First] == '0')
    ++First;
  if (First == Last) {
    Out = 0;
    return true;
  }
  while (Digits[Last - 1] == '0') {
    --Last;
    ++Scale;
  }
  const auto Count = static_cast<std::int64_t>(Last - First);

  // Both factors exact: the one multiplication or division rounds correctly.
  if (Count <= 15 && Scale >= -22 && Scale <= 22) {
    std::uint64_t N = 0;
    for (std::size_t I = First; I < Last; ++I)
      N = N * 10 + static_cast<std::uint64_t>(Digits[I] - '0');
    const auto V = static_cast<double>(N);
    Out = Scale < 0 ? V / ExactPowersOfTen[-Scale] : V * ExactPowersOfTen[Scale];
    return true;
  }

  // The value lies in [10^Magnitude, 10^(Magnitude + 1)).
  const std::int64_t Magnitude = Count + Scale - 1;
  if (Magnitude > 309)
    return false;
  if (Magnitude < -325) {
    Out = 0;
    return true;
  }
  std::string Text;
  Text.reserve(static_cast<std::size_t>(Count) + 24);
  for (std::size_t I = First; I < Last; ++I)
    Text += Digits[I];
  Text += 'e';
  char Buf[24];
  Text.append(Buf, std::to_chars(Buf, Buf + sizeof Buf, Scale).ptr);
  double V = 0;
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    if (Magnitude > 0)
      return false;
    V = 0;
  }
  Out = V;
  return true;
}

double ScannedValue(const TNumberScan& Scan, bool& Overflow) {
  double V = 0;
  Overflow = !DigitsToDouble(TDigitRun(Scan.Whole, Scan.Fraction),
                             Scan.Exponent - static_cast<std::int64_t>(Scan.Fraction.size()), V);
  return Scan.Negative ? -V : V;
}

// The strict form: [sign] digits [. digits] [E [sign] digit...], '.' as the point. Returns
// 0 when all of T was read, else the 1-based position of the first character that does not
// fit, or the length of T plus 1 when T ends too early. Scan holds what was read before.
std::size_t ScanStrict(std::string_view T, TNumberScan& Scan) {
  const std::size_t Len = T.size();
  std::size_t I = 0;
  if (Len == 0)
    return 1;
  if (T[0] == '+' || T[0] == '-') {
    Scan.Negative = T[0] == '-';
    if (++I == Len)
      return Len + 1;
  }
  Scan.Whole = ReadDigits(T, I);
  if (I < Len && T[I] == '.') {
    ++I;
    Scan.Fraction = ReadDigits(T, I);
  }
  if (I < Len && (T[I] == 'E' || T[I] == 'e')) {
    if (++I == Len)
      return Len + 1;
    bool NegativeExponent = false;
    if (T[I] == '+' || T[I] == '-') {
      NegativeExponent = T[I] == '-';
      if (++I == Len)
        return Len + 1;
    }
    if (!IsDigit(T[I]))
      return I + 1;
    const std::int64_t X = ReadExponent(T, I);
    Scan.Exponent = NegativeExponent ? -X : X;
  }
  return I < Len ? I + 1 : 0;
}

// The locale form with ',' as the point: [sign] digits [, digits] with a digit or the ','
// present, then [E [sign] digits]. The whole text must fit.
bool ScanLocale(std::string_view T, TNumberScan& Scan) {
  const std::size_t Len = T.size();
  std::size_t I = 0;
  if (I < Len && (T[I] == '+' || T[I] == '-')) {
    Scan.Negative = T[I] == '-';
    ++I;
  }
  Scan.Whole = ReadDigits(T, I);
  bool HasPoint = false;
  if (I < Len && T[I] == ',') {
    HasPoint = true;
    ++I;
    Scan.Fraction = ReadDigits(T, I);
  }
  if (Scan.Whole.empty() && Scan.Fraction.empty() && !HasPoint)
    return false;
  if (I < Len && (T[I] == 'E' || T[I] == 'e')) {
    ++I;
    bool NegativeExponent = false;
    if (I < Len && (T[I] == '+' || T[I] == '-')) {
      NegativeExponent = T[I] == '-';
      ++I;
    }
    const std::int64_t X = ReadExponent(T, I);
    Scan.Exponent = NegativeExponent ? -X : X;
  }
  return I == Len;
}

std::size_t DigitsFrom(std::string_view T, std::size_t I) {
  std::size_t N = 0;
  while (I + N < T.size() && IsDigit(T[I + N]))
    ++N;
  return N;
}

// FormatDesim groups the whole part in threes. A thousand separator that CleanNumberText keeps
// ('.' beside a ',' point, say) would make such a text unreadable, so a text grouped exactly
// as the format groups it, and only such a text, loses its separators: an optional minus, one to
// three digits not beginning with 0, one or more groups of the separator and three digits, then
// optionally the decimal separator and digits. "0.500" with '.' as the separator is one half
// typed the other way, not five hundred. A separator that could be part of a number is never
// taken as one.
void RemoveExactGrouping(std::string& T, char Group, char Point) {
  if (Group == Point || Group == '\0' || IsDigit(Group) || Group == '+' || Group == '-' ||
      Group == 'E' || Group == 'e')
    return;
  std::size_t I = (!T.empty() && T[0] == '-') ? 1 : 0;
  const std::size_t Lead = DigitsFrom(T, I);
  if (Lead < 1 || Lead > 3 || T[I] == '0')
    return;
  I += Lead;
  std::size_t Groups = 0;
  while (I < T.size() && T[I] == Group) {
    if (DigitsFrom(T, I + 1) != 3)
      return;
    I += 4;
    ++Groups;
  }
  if (Groups == 0)
    return;
  if (I < T.size()) {
    if (T[I] != Point)
      return;
    const std::size_t Decimals = DigitsFrom(T, I + 1);
    if (Decimals == 0 || I + 1 + Decimals != T.size())
      return;
  }
  std::erase(T, Group);
}

} // namespace

std::string CleanNumberText(const std::string& S) {
  const bool DropComma = FormatSettings().DecimalSeparator != ',';
  std::string T;
  T.reserve(S.size());
  for (const char C : S)
    if (C != ' ' && C != NoBreakSpace && !(DropComma && C == ','))
      T += C;
  return T;
}

double TextToFloatDef(const std::string& S, double Default) {
  const TFormatSettings& Settings = FormatSettings();
  std::string T = CleanNumberText(S);
  RemoveExactGrouping(T, Settings.ThousandSeparator, Settings.DecimalSeparator);
  TNumberScan Scan;
  bool Overflow = false;

  if (Settings.DecimalSeparator == ',') {
    if (!ScanLocale(T, Scan))
      return Default;
    const double V = ScannedValue(Scan, Overflow);
    return Overflow ? Default : V;
  }

  const std::size_t ErrorPos = ScanStrict(T, Scan);
  if (ErrorPos == 0) {
    const double V = ScannedValue(Scan, Overflow);
    if (Overflow)
      throw EOverflow("Floating point overflow");
    return V;
  }
  if (ErrorPos == 1 || T[0] == 'E' || T[0] == 'e')
    return Default;
  // A text that stops early reads as the digits before the fault run together, without sign,
  // point or exponent (12.5x reads 125). Digits too many for a double are malformed text too.
  double Partial = 0;
  if (!DigitsToDouble(TDigitRun(Scan.Whole, Scan.Fraction), 0, Partial))
    return Default;
  return Partial;
}

double TextToFloat(const std::string& S) {
  return TextToFloatDef(S, 0);
}

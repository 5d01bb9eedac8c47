#include "desim.h"

#include "numtext.h"
#include "sysutils.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace {

constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^K for K >= 0; exact up to 10^22, INF from 10^309 on.
double PowerOfTen(int K) {
  return K < std::ssize(ExactPowersOfTen) ? ExactPowersOfTen[K] : std::pow(10.0, K);
}

// floor(Mag / 10) for a finite Mag >= 0, rounded to the nearest double. Mag / 10 alone can round
// up across a whole number (45035996273704968 / 10 gives ...497.0), and Mag - fmod(Mag, 10) is
// not always a double above 2^54. Mag - 10 x Guess is a small multiple of Guess's spacing, so
// fma gives it exactly and one correction settles the guess.
double DropLastDigit(double Mag) {
  const double Guess = std::trunc(Mag / 10);
  const double Rest = std::fma(-10.0, Guess, Mag);
  return Guess + std::floor(Rest / 10);
}

// A finite magnitude with K >= 1 decimals typed, without its K-th decimal.
double DropLastDecimal(double Mag, int K) {
  const double Scale = PowerOfTen(K);
  const double Unit = PowerOfTen(K - 1);
  // Below 2^53 the typed digits read as one whole number are exact, and one division gives
  // the shortened number correctly rounded: typed 2.30 becomes the double nearest 2.3.
  const double Typed = std::round(Mag * Scale);
  if (Typed < 0x1p53)
    return DropLastDigit(Typed) / Unit;
  // A digit typed past the 308th decimal added nothing.
  if (!std::isfinite(Scale))
    return Mag;
  // Too many digits for one double: only the fraction has decimals to lose, and Mag times
  // Scale could even overflow.
  const double WholePart = std::trunc(Mag);
  return WholePart + DropLastDigit(std::round((Mag - WholePart) * Scale)) / Unit;
}

// The value a FormatDesim text shows. TextToFloat reads such a text back only where the decimal
// separator is '.' or ',', so the text is first put in the one form it always reads.
double ReadBack(std::string Text) {
  const TFormatSettings& Settings = FormatSettings();
  if (Settings.ThousandSeparator != Settings.DecimalSeparator)
    std::erase(Text, Settings.ThousandSeparator);
  if (Settings.DecimalSeparator != ',')
    std::replace(Text.begin(), Text.end(), Settings.DecimalSeparator, '.');
  return TextToFloat(Text);
}

} // namespace

cDesim::cDesim(int MinDecimals, double Value, double LowLimit, double HighLimit, int MaxDecimals)
    : FNumber(0), FState(Loaded), FSign(1), FMinDecimals(MinDecimals), FMaxDecimals(MaxDecimals),
      FLowLimit(LowLimit), FHighLimit(HighLimit) {
  Load(Value);
}

void cDesim::SetNumber(double Value) {
  FNumber = Value == 0 ? 0.0 : Value;
}

void cDesim::Load(double Value) {
  SetNumber(Value);
  FState = Loaded;
  FSign = 1;
}

void cDesim::LoadFrom(const cDesim& Other) {
  Load(Other.GetValue());
}

void cDesim::TakeValue(const cDesim& Other) {
  SetNumber(Other.GetValue());
  FSign = 1;
}

// A negative number set to zero keeps its minus in FSign; any other value carries its own sign.
void cDesim::SetValue(double Value) {
  if (GetValue() < 0)
    FSign = -1;
  SetNumber(Value);
  if (Value != 0)
    FSign = 1;
}

void cDesim::Clear() {
  FNumber = 0;
  FSign = 1;
  FState = Empty;
}

void cDesim::AddDigit(int Digit) {
  assert(Digit >= 0 && Digit <= 9);
  if (FState == Loaded)
    FNumber = 0;
  if (FState == Loaded || FState == Empty)
    FState = Whole;
  // The digit extends the number away from zero; on a zero it takes the pending minus.
  const double Direction = FNumber < 0 ? -1 : 1;
  double Mag = std::fabs(FNumber);
  if (FState == Whole) {
    Mag = Mag * 10 + Digit;
  } else {
    if (FState >= FMaxDecimals)
      return;
    ++FState;
    Mag += Digit / PowerOfTen(FState);
  }
  SetNumber(FSign * Direction * Mag);
  if (Mag > 0)
    FSign = 1;
}

void cDesim::DecimalPoint() {
  if (FMaxDecimals <= 0)
    return;
  if (FState == Loaded) {
    SetValue(std::trunc(GetValue()));
    FState = Point;
  } else if (FState == Empty || FState == Whole) {
    FState = Point;
  }
}

bool cDesim::Backspace() {
  const double Value = GetValue();
  if (FState == Empty) {
    if (FSign > 0)
      return false;
    FSign = 1;
    return true;
  }
  if (FState == Point) {
    FState = Whole;
    return true;
  }
  if (!std::isfinite(Value)) {
    Clear();
    return true;
  }
  if (FState == Loaded) {
    // Into the typed form of what the register shows, without losing a digit.
    const int K = std::max(Whole, IMin(CountDecimals(Value), FMaxDecimals));
    FState = K;
    if (std::trunc(Value) != Value)
      SetValue(ReadBack(FormatDesim(K, Value)));
  } else if (FState == Whole) {
    if (Value == 0) {
      FSign = 1;
      FState = Empty;
      return true;
    }
    SetValue(std::copysign(DropLastDigit(std::fabs(Value)), Value));
    if (FNumber == 0)
      FState = Empty;
  } else {
    SetValue(std::copysign(DropLastDecimal(std::fabs(Value), FState), Value));
    --FState;
  }
  return true;
}

void cDesim::Negate() {
  const double Value = GetValue();
  if (Value == 0)
    FSign = -FSign;
  else
    SetValue(-Value);
}

void cDesim::AddStep(double Delta) {
  SetValue(GetValue() + Delta);
}

void cDesim::Add(const cDesim& A, const cDesim& B) {
  Load(A.GetValue() + B.GetValue());
}

void cDesim::Subtract(const cDesim& A, const cDesim& B) {
  Load(A.GetValue() - B.GetValue());
}

void cDesim::Multiply(const cDesim& A, const cDesim& B) {
  Load(A.GetValue() * B.GetValue());
}

void cDesim::Divide(const cDesim& A, const cDesim& B) {
  const double Divisor = B.GetValue();
  Load(Divisor == 0 ? A.GetValue() : A.GetValue() / Divisor);
}

void cDesim::Calculate(char Op, const cDesim& A, const cDesim& B) {
  switch (Op) {
  case '*':
  case 'x':
    Multiply(A, B);
    break;
  case '+':
    Add(A, B);
    break;
  case '-':
    Subtract(A, B);
    break;
  case '/':
    Divide(A, B);
    break;
  default:
    break;
  }
}

bool cDesim::IsOperator(char Ch) {
  return Ch == '*' || Ch == '+' || Ch == '-' || Ch == '/' || Ch == 'x';
}

double cDesim::GetValue() const {
  return FSign * FNumber;
}

std::string cDesim::GetText() const {
  const double Value = GetValue();
  if (FState == Loaded)
    return FormatDesim(std::min(std::max(CountDecimals(Value), FMinDecimals), FMaxDecimals), Value);
  std::string Text;
  if (Value != 0 || FState >= Point)
    Text = FormatDesim(FState, Value);
  else if (FState == Whole)
    Text = "0";
  // The point is typed, not the locale's separator.
  if (FState == Point)
    Text += '.';
  if (FSign < 0 && Value == 0)
    Text.insert(0, 1, '-');
  return Text;
}

bool cDesim::IsOver() const {
  return GetValue() > FHighLimit;
}

bool cDesim::IsUnder() const {
  return GetValue() < FLowLimit;
}

bool cDesim::InRange() const {
  return !IsOver() && !IsUnder() && !std::isnan(GetValue());
}

/*
 * Checks FormatDesim and CountDecimals. FormatDesim writes a double as text: a negative Desim
 * gives the general form, and a Desim of zero or more gives fixed decimals with grouping.
 * CountDecimals counts a value's fraction digits. Most tests are tables that pair inputs with the
 * exact text or count expected, each setting the separators through UseSeparators first. Two
 * reference tests compare FormatDesim, over a fixed pseudo-random set of values, with
 * ExactDecimal, which expands each double exactly in decimal, so rounding is checked against the
 * true binary value.
 */
#include "numtext.h"
#include "separators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  int Desim;
  double Value;
  const char* Expected;
};

// gtest finds this overload by argument lookup to name a failing parameter; hexfloat prints the
// value's exact bits, which matters when cases differ only past the 15th digit.
void PrintTo(const FormatCase& C, std::ostream* Os) {
  *Os << "FormatDesim(" << C.Desim << ", " << std::hexfloat << C.Value << std::defaultfloat << ")";
}

class NumtextFormat : public SeparatorTestWithParam<FormatCase> {};

// '.' is the decimal separator and ',' the thousand separator for every FormatCase.
TEST_P(NumtextFormat, GivesText) {
  UseSeparators('.', ',');
  EXPECT_EQ(FormatDesim(GetParam().Desim, GetParam().Value), GetParam().Expected);
}

// A negative Desim (-1 or -5 here) gives the general form: at most 15 significant digits with
// trailing zeros dropped, plain from 0.0001 up to below 10^15 and with an 'E' exponent outside
// that range. Infinity of either sign gives "INF" with no sign.
INSTANTIATE_TEST_SUITE_P(
    General, NumtextFormat,
    ::testing::Values(
        FormatCase{-1, 0.0, "0"}, FormatCase{-1, -0.0, "0"}, FormatCase{-1, 0.5, "0.5"},
        FormatCase{-1, 1234.5, "1234.5"}, FormatCase{-1, -1234.5, "-1234.5"},
        FormatCase{-5, 1234567.0, "1234567"}, FormatCase{-1, 0.0001, "0.0001"},
        FormatCase{-1, 0.00005, "5E-5"}, FormatCase{-1, 0.00001, "1E-5"},
        FormatCase{-1, 0.0000123, "1.23E-5"}, FormatCase{-1, -0.0000123, "-1.23E-5"},
        FormatCase{-1, 1e15, "1E15"}, FormatCase{-1, 999999999999999.0, "999999999999999"},
        // 999999999999999.875 rounds up into 10^15.
        FormatCase{-1, 999999999999999.9, "1E15"},
        FormatCase{-1, 123456789012345678.0, "1.23456789012346E17"},
        FormatCase{-1, 2.0 / 3, "0.666666666666667"}, FormatCase{-1, 0.1 + 0.2, "0.3"},
        FormatCase{-1, 1e100, "1E100"}, FormatCase{-1, 1.5e-300, "1.5E-300"},
        FormatCase{-1, 5e-324, "4.94065645841247E-324"},
        FormatCase{-1, 1.7976931348623157e308, "1.79769313486232E308"}, FormatCase{-1, Inf, "INF"},
        FormatCase{-1, -Inf, "INF"}, FormatCase{-1, NaN, "NAN"}));

// Exact binary ties at the 15th significant digit go away from zero.
INSTANTIATE_TEST_SUITE_P(GeneralTies, NumtextFormat,
                         ::testing::Values(FormatCase{-1, 0.5000152587890625, "0.500015258789063"},
                                           FormatCase{-1, -0.5000152587890625,
                                                      "-0.500015258789063"},
                                           FormatCase{-1, 100000000000000.5, "100000000000001"}));

// A Desim of zero or more gives exactly that many decimals with grouping; a Desim of 19 or 1000
// gives two decimals, while 18 is kept.
INSTANTIATE_TEST_SUITE_P(
    Number, NumtextFormat,
    ::testing::Values(FormatCase{2, 1234.5, "1,234.50"}, FormatCase{0, 1234567.0, "1,234,567"},
                      FormatCase{1, 0.05, "0.1"}, FormatCase{0, -1234.5, "-1,235"},
                      FormatCase{0, 0.4, "0"}, FormatCase{0, 100.0, "100"},
                      FormatCase{0, 123456.0, "123,456"}, FormatCase{6, 100000.0, "100,000.000000"},
                      FormatCase{6, -0.071439, "-0.071439"}, FormatCase{3, 123.0, "123.000"},
                      FormatCase{2, 1.5e-300, "0.00"}, FormatCase{18, 1.5, "1.500000000000000000"},
                      FormatCase{19, 1.5, "1.50"}, FormatCase{1000, -7.0, "-7.00"},
                      FormatCase{2, 999.999, "1,000.00"}, FormatCase{2, Inf, "INF"},
                      FormatCase{0, -Inf, "INF"}, FormatCase{2, NaN, "NAN"}));

// Rounding acts once on the exact binary value: exact ties go away from zero, values just
// below a written tie (1.005 is 1.00499999...) go down.
INSTANTIATE_TEST_SUITE_P(
    NumberRounding, NumtextFormat,
    ::testing::Values(FormatCase{2, 0.125, "0.13"}, FormatCase{2, -0.125, "-0.13"},
                      FormatCase{0, 2.5, "3"}, FormatCase{0, 0.5, "1"}, FormatCase{0, 4.5, "5"},
                      FormatCase{1, 0.25, "0.3"}, FormatCase{0, -0.5, "-1"},
                      FormatCase{0, 9.5, "10"}, FormatCase{0, 999.5, "1,000"},
                      FormatCase{0, 999999.5, "1,000,000"}, FormatCase{2, 1.005, "1.00"},
                      FormatCase{2, 2.675, "2.67"}, FormatCase{1, 0.15, "0.1"},
                      FormatCase{2, -999.995, "-1,000.00"}, FormatCase{2, 12.345, "12.35"}));

// Zero never shows a minus, nor does a negative value that rounds to zero.
INSTANTIATE_TEST_SUITE_P(NumberZero, NumtextFormat,
                         ::testing::Values(FormatCase{2, 0.0, "0.00"}, FormatCase{2, -0.0, "0.00"},
                                           FormatCase{0, -0.0, "0"}, FormatCase{2, -0.004, "0.00"},
                                           FormatCase{0, -0.4, "0"}));

// At most 18 significant digits; decimals past them are zeros, and from 10^18 on the text
// turns scientific.
INSTANTIATE_TEST_SUITE_P(
    NumberEighteenDigits, NumtextFormat,
    ::testing::Values(FormatCase{2, 1234567890123456.7, "1,234,567,890,123,456.75"},
                      FormatCase{3, 1234567890123456.7, "1,234,567,890,123,456.750"},
                      FormatCase{2, 12345678901234567.0, "12,345,678,901,234,568.00"},
                      FormatCase{2, 999999999999999872.0, "999,999,999,999,999,872.00"},
                      FormatCase{0, -999999999999999872.0, "-999,999,999,999,999,872"},
                      FormatCase{2, 1e18, "1E18"}, FormatCase{2, 1e20, "1E20"},
                      FormatCase{2, -1e20, "-1E20"},
                      FormatCase{0, 1.2345678901234567e20, "1.23456789012345668E20"},
                      FormatCase{0, 1.7976931348623157e308, "1.79769313486231571E308"}));

struct SeparatorCase {
  char Decimal;
  char Thousand;
  int Desim;
  double Value;
  const char* Expected;
};

void PrintTo(const SeparatorCase& C, std::ostream* Os) {
  *Os << "'" << C.Decimal << "' '" << C.Thousand << "' " << C.Desim << " " << C.Value;
}

class NumtextFormatSeparators : public SeparatorTestWithParam<SeparatorCase> {};

TEST_P(NumtextFormatSeparators, UsesTheLocaleSeparators) {
  const SeparatorCase& C = GetParam();
  UseSeparators(C.Decimal, C.Thousand);
  EXPECT_EQ(FormatDesim(C.Desim, C.Value), C.Expected);
}

// The grouping character is written as given, even a non-ASCII byte, and the decimal separator
// also stands in the mantissa of the general and scientific forms, as in "2,5E20".
INSTANTIATE_TEST_SUITE_P(Locales, NumtextFormatSeparators,
                         ::testing::Values(SeparatorCase{',', '.', 2, 1234.5, "1.234,50"},
                                           SeparatorCase{',', ' ', 2, -1234567.5, "-1 234 567,50"},
                                           SeparatorCase{',', '\xA0', 0, 1234567.0,
                                                         "1\xA0"
                                                         "234\xA0"
                                                         "567"},
                                           SeparatorCase{',', '.', -1, 1234.5, "1234,5"},
                                           SeparatorCase{',', '.', -1, 0.000015, "1,5E-5"},
                                           SeparatorCase{',', '.', 2, 1e20, "1E20"},
                                           SeparatorCase{',', '.', 0, 2.5e20, "2,5E20"}));

struct CountCase {
  double Value;
  int Expected;
};

void PrintTo(const CountCase& C, std::ostream* Os) {
  *Os << std::hexfloat << C.Value;
}

class NumtextCountDecimals : public SeparatorTestWithParam<CountCase> {};

// CountDecimals returns -1 when there are no fraction digits: whole values, both zeros and
// non-finite values.
TEST_P(NumtextCountDecimals, CountsTheFractionDigits) {
  UseSeparators('.', ',');
  EXPECT_EQ(CountDecimals(GetParam().Value), GetParam().Expected) << GetParam().Value;
}

// The count must not change when the separators are swapped.
TEST_P(NumtextCountDecimals, DoesNotDependOnTheSeparator) {
  UseSeparators(',', '.');
  EXPECT_EQ(CountDecimals(GetParam().Value), GetParam().Expected) << GetParam().Value;
}

// 0.1 + 0.2 counts 1 and 1.0 / 3 counts 15, so the count follows a rounded text of the value, not
// its exact binary expansion.
INSTANTIATE_TEST_SUITE_P(Fractions, NumtextCountDecimals,
                         ::testing::Values(CountCase{3.0, -1}, CountCase{0.0, -1},
                                           CountCase{-0.0, -1}, CountCase{2.25, 2},
                                           CountCase{-2.25, 2}, CountCase{-12.5, 1},
                                           CountCase{1.1, 1}, CountCase{0.1 + 0.2, 1},
                                           CountCase{0.0001, 4}, CountCase{0.00005, 5},
                                           CountCase{0.0000123, 5}, CountCase{1e-20, 20},
                                           CountCase{5e-324, 324}, CountCase{1.0 / 3, 15},
                                           CountCase{0.0001234567890123456, 18},
                                           // Rounds to 1 at 15 significant digits: whole.
                                           CountCase{0.9999999999999999, -1}));

// The whole part is taken exactly, however large, instead of overflowing 32 bits.
INSTANTIATE_TEST_SUITE_P(BeyondThirtyTwoBits, NumtextCountDecimals,
                         ::testing::Values(CountCase{2147483648.5, 1}, CountCase{4294967296.25, 2},
                                           CountCase{-3000000000.5, 1},
                                           CountCase{12345678901.125, 3},
                                           CountCase{2251799813685248.5, 1}, CountCase{1e20, -1},
                                           CountCase{-1e300, -1}));

INSTANTIATE_TEST_SUITE_P(NotFinite, NumtextCountDecimals,
                         ::testing::Values(CountCase{Inf, -1}, CountCase{-Inf, -1},
                                           CountCase{NaN, -1}));

// An independent, slow and obviously exact reference: the full decimal expansion of a double
// by schoolbook arithmetic, rounded half away from zero by looking at the first dropped digit.
class ExactDecimal {
public:
  // Zero leaves Digits_ empty; Rounded still returns "0" for it, but Exponent is then meaningless,
  // which is why the general test skips zero.
  explicit ExactDecimal(double Mag) {
    int E = 0;
    // frexp splits Mag into Fraction in [0.5, 1) times 2^E; scaling Fraction by 2^53 makes the
    // mantissa an exact integer M, so Mag = M x 2^(E-53).
    const double Fraction = std::frexp(Mag, &E);
    auto M = static_cast<std::uint64_t>(std::ldexp(Fraction, 53));
    E -= 53;
    for (; M != 0; M /= 10)
      Digits_.push_back(static_cast<int>(M % 10));
    // M x 2^-k equals M x 5^k / 10^k, so a negative exponent multiplies by 5 k times and places
    // the point k digits from the right. For 0.5: M = 2^52, E = -53, and M x 5^53 = 5 x 10^52 with
    // Point_ 53.
    for (int I = 0; I < std::abs(E); ++I)
      MultiplyBy(E > 0 ? 2 : 5);
    Point_ = E < 0 ? -E : 0;
    // Removes zeros at the most significant end, keeping at least one digit.
    while (Digits_.size() > 1 && Digits_.back() == 0)
      Digits_.pop_back();
  }

  // The decimal exponent X with 10^X <= Mag < 10^(X+1).
  int Exponent() const { return static_cast<int>(Digits_.size()) - 1 - Point_; }

  // Mag x 10^K rounded half away from zero, as decimal digits.
  std::string Rounded(int K) const {
    std::string All;
    for (auto It = Digits_.rbegin(); It != Digits_.rend(); ++It)
      All += static_cast<char>('0' + *It);
    // Drop is the number of digits to cut so that K decimals remain, giving the integer Mag x
    // 10^K. For 0.125 and K = 2: Point_ is 55, All is "125" followed by 52 zeros, and Drop 53
    // leaves "12" with '5' dropped first, giving "13".
    const int Drop = Point_ - K;
    if (Drop <= 0)
      return All + std::string(static_cast<std::size_t>(-Drop), '0');
    // When every digit is dropped, leading zeros are added so that Kept is a single "0" and
    // All[Kept.size()] still holds the first dropped digit.
    if (static_cast<int>(All.size()) <= Drop)
      All.insert(0, static_cast<std::size_t>(Drop) - All.size() + 1, '0');
    std::string Kept = All.substr(0, All.size() - static_cast<std::size_t>(Drop));
    // The expansion is exact, so a first dropped digit of 5 or more means the dropped part is at
    // least half a unit; ties therefore go up in magnitude.
    if (All[Kept.size()] >= '5') {
      // Trailing 9s turn into 0s before the increment; a run of all 9s gets a leading 1, so "999"
      // becomes "1000".
      int I = static_cast<int>(Kept.size()) - 1;
      for (; I >= 0 && Kept[static_cast<std::size_t>(I)] == '9'; --I)
        Kept[static_cast<std::size_t>(I)] = '0';
      if (I < 0)
        Kept.insert(0, "1");
      else
        ++Kept[static_cast<std::size_t>(I)];
    }
    // Strips the zeros added as padding; a result with only zeros comes back as "0".
    const auto First = Kept.find_first_not_of('0');
    return First == std::string::npos ? "0" : Kept.substr(First);
  }

private:
  // Schoolbook multiplication of the little-endian digits by 2 or 5: each product is at most 9 x 5
  // + 4 = 49, so the final carry is one digit.
  void MultiplyBy(int Factor) {
    int Carry = 0;
    for (int& D : Digits_) {
      const int P = D * Factor + Carry;
      D = P % 10;
      Carry = P / 10;
    }
    if (Carry != 0)
      Digits_.push_back(Carry);
  }

  std::vector<int> Digits_; // least significant first
  int Point_ = 0;           // decimals in the expansion
};

// Removes zeros at both ends, so only the significant digits are compared, wherever the point
// stands. A string of only zeros becomes empty.
std::string StripZeros(std::string S) {
  S.erase(0, S.find_first_not_of('0'));
  S.erase(S.find_last_not_of('0') + 1);
  return S;
}

// Values that hit exact binary ties at many positions, values just beside written ties, and
// plain values over a wide range of magnitudes.
std::vector<double> ReferenceValues() {
  // The generator is seeded with a constant, so every run tests the same 1800 values.
  std::mt19937_64 Random(20240611);
  std::vector<double> Values;
  for (int I = 0; I < 600; ++I) {
    // An integer below 2^34 fits in the 53-bit mantissa, and scaling by at most 2^-23 keeps it
    // exact, with at most 23 decimals.
    const auto Numerator = static_cast<double>(Random() % (std::uint64_t{1} << 34));
    Values.push_back(std::ldexp(Numerator, -static_cast<int>(Random() % 24)));
    // Three written decimals up to 9999.999, mostly not representable exactly, so these values
    // land just beside written values.
    Values.push_back(static_cast<double>(Random() % 10000000) / 1000.0);
    // A power of ten from 10^-10 to 10^15 times a factor in [1, 10).
    const double Magnitude = std::pow(10.0, static_cast<double>(Random() % 26) - 10.0);
    const auto Unit = static_cast<double>(Random() % (std::uint64_t{1} << 52)) /
                      static_cast<double>(std::uint64_t{1} << 52);
    Values.push_back(Magnitude * (1.0 + 9.0 * Unit));
  }
  return Values;
}

class NumtextFormatReference : public SeparatorTest {};

TEST_F(NumtextFormatReference, GeneralFormatMatchesExactRounding) {
  UseSeparators('.', ',');
  for (const double V : ReferenceValues()) {
    if (V == 0)
      continue;
    const ExactDecimal Exact(V);
    // Rounding to 14 - X decimals keeps 15 significant digits (16 when the rounding carries into
    // the next power of ten). For 2.0 / 3, X is -1 and the digits are "666666666666667".
    const std::string Expected = StripZeros(Exact.Rounded(14 - Exact.Exponent()));
    // The point and the exponent stand where the digits' value needs them.
    const std::string Scaled =
        Exact.Rounded(14 - Exact.Exponent()) + "e" + std::to_string(Exact.Exponent() - 14);
    EXPECT_EQ(TextToFloat(FormatDesim(-1, V)), std::strtod(Scaled.c_str(), nullptr))
        << std::hexfloat << V;
    // The negated value also checks the sign. The mantissa runs from after '-' up to 'E'; when
    // there is no 'E', the count npos - 1 takes the rest of the text.
    std::string Text = FormatDesim(-1, -V);
    ASSERT_EQ(Text[0], '-');
    Text = Text.substr(1, Text.find('E') - 1);
    std::erase(Text, '.');
    EXPECT_EQ(StripZeros(Text), Expected) << std::hexfloat << V;
  }
}

TEST_F(NumtextFormatReference, NumberFormatMatchesExactRounding) {
  UseSeparators('.', ',');
  int Desim = 0;
  for (const double V : ReferenceValues()) {
    // Skipping values from 10^10 up keeps ten whole digits plus at most eight decimals within 18
    // significant digits.
    if (V >= 1e10) // whole digits and decimals within 18
      continue;
    // Desim cycles through 1, 2, ..., 8, 0.
    Desim = (Desim + 1) % 9;
    // Units is V x 10^Desim rounded half away from zero, written as an integer.
    const std::string Units = ExactDecimal(V).Rounded(Desim);
    // Built by appends: GCC 12 at -O3 takes an insert into a string for an overlapping copy.
    std::string Expected = Units;
    // Puts the point Desim digits from the right, padding with zeros to keep one whole digit:
    // Units "5" with Desim 3 becomes "0005" and then "0.005".
    if (Desim > 0) {
      const auto Decimals = static_cast<std::size_t>(Desim);
      std::string Padded(Units.size() <= Decimals ? Decimals + 1 - Units.size() : 0, '0');
      Padded += Units;
      Expected = Padded.substr(0, Padded.size() - Decimals);
      Expected += '.';
      Expected += Padded.substr(Padded.size() - Decimals);
    }
    std::string Text = FormatDesim(Desim, V);
    std::erase(Text, ',');
    EXPECT_EQ(Text, Expected) << std::hexfloat << V << " at " << Desim;
    std::string Negative = FormatDesim(Desim, -V);
    std::erase(Negative, ',');
    // A negative value that rounds to zero shows no minus sign.
    EXPECT_EQ(Negative, Units == "0" ? Expected : std::string("-") += Expected)
        << std::hexfloat << -V;
  }
}

} // namespace

#include "numtext.h"
#include "separators.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr double Default = -99.0;

struct CleanCase {
  char Decimal;
  char Thousand;
  const char* Text;
  const char* Expected;
};

void PrintTo(const CleanCase& C, std::ostream* Os) {
  *Os << '"' << C.Text << '"';
}

class NumtextClean : public SeparatorTestWithParam<CleanCase> {};

TEST_P(NumtextClean, RemovesGroupingAndBlanks) {
  const CleanCase& C = GetParam();
  UseSeparators(C.Decimal, C.Thousand);
  EXPECT_EQ(CleanNumberText(C.Text), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumtextClean,
    ::testing::Values(CleanCase{'.', ',', "1,234.5 ", "1234.5"},
                      CleanCase{',', ' ', "1 234,5", "1234,5"}, CleanCase{',', '.', "1,5", "1,5"},
                      CleanCase{',', '.', "1.234,5", "1.234,5"},
                      CleanCase{'.', ',',
                                " 1\xA0"
                                "234 ",
                                "1234"},
                      // Only ',' is taken out as grouping; other separators stay.
                      CleanCase{'.', '\'', "1'234", "1'234"}, CleanCase{'.', ',', "\t1x", "\t1x"}));

struct ReadCase {
  const char* Text;
  double Expected;
};

void PrintTo(const ReadCase& C, std::ostream* Os) {
  *Os << '"' << C.Text << '"';
}

// '.' as the decimal separator: the strict conversion.
class NumtextStrictRead : public SeparatorTestWithParam<ReadCase> {};

TEST_P(NumtextStrictRead, ReadsValue) {
  UseSeparators('.', ',');
  const double V = TextToFloatDef(GetParam().Text, Default);
  EXPECT_EQ(V, GetParam().Expected);
  EXPECT_EQ(std::signbit(V), std::signbit(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Whole, NumtextStrictRead,
                         ::testing::Values(ReadCase{"12.5", 12.5}, ReadCase{"  -12.5e1 ", -125.0},
                                           ReadCase{"+7", 7.0}, ReadCase{"1e3", 1000.0},
                                           ReadCase{"1.5E-3", 0.0015}, ReadCase{"1,234.5", 1234.5},
                                           ReadCase{"1\xA0"
                                                    "000",
                                                    1000.0},
                                           ReadCase{"0.1", 0.1}, ReadCase{"-0", -0.0},
                                           // Both digit runs may be missing.
                                           ReadCase{".", 0.0}, ReadCase{"E5", 0.0},
                                           ReadCase{"-E5", -0.0}, ReadCase{"5.", 5.0},
                                           ReadCase{".5", 0.5}));

// Correct rounding to the nearest double, beyond the easy cases.
INSTANTIATE_TEST_SUITE_P(
    Rounding, NumtextStrictRead,
    ::testing::Values(ReadCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      ReadCase{"9007199254740993", 9007199254740992.0},
                      ReadCase{"9007199254740993.0000000001", 9007199254740994.0},
                      ReadCase{"0.00000000000000000000000000000000000000000000000000000000000000000"
                               "000000000000001e80",
                               1.0},
                      ReadCase{"1.7976931348623157e308", 1.7976931348623157e308},
                      ReadCase{"4.9e-324", 4.9e-324},
                      ReadCase{"2.2250738585072011e-308", 2.2250738585072011e-308},
                      // Too small for a double: zero.
                      ReadCase{"1e-330", 0.0}, ReadCase{"-1e-400", -0.0},
                      ReadCase{"1e-99999999999999999999", 0.0},
                      ReadCase{"0e99999999999999999999", 0.0}));

// A text that stops being a number reads as the digits read so far, run together without
// sign, point or exponent; a fault at the first character, or in a text beginning with the
// exponent letter, gives the default.
INSTANTIATE_TEST_SUITE_P(
    Partial, NumtextStrictRead,
    ::testing::Values(ReadCase{"", Default}, ReadCase{"x12", Default}, ReadCase{"e5x", Default},
                      ReadCase{"E", Default}, ReadCase{"E5.", Default}, ReadCase{"12.5x", 125.0},
                      ReadCase{"-12x", 12.0}, ReadCase{"1.5E3x", 15.0}, ReadCase{"1e", 1.0},
                      ReadCase{"1e+", 1.0}, ReadCase{"1e-x", 1.0}, ReadCase{"1.2.3", 12.0},
                      ReadCase{"0x10", 0.0}, ReadCase{"-", 0.0}, ReadCase{"+", 0.0},
                      ReadCase{"-x", 0.0}, ReadCase{"1e400x", 1.0}, ReadCase{"0.000123x", 123.0},
                      // A separator other than ',' is not removed and stops the number.
                      ReadCase{"1'234.5", 1.0}));

class NumtextStrictReadErrors : public SeparatorTest {};

TEST_F(NumtextStrictReadErrors, OverflowRaises) {
  UseSeparators('.', ',');
  for (const char* Text : {"1e400", "-1.8e308", "1e99999999999999999999", "18e307"}) {
    try {
      TextToFloatDef(Text, Default);
      ADD_FAILURE() << Text << " did not raise";
    } catch (const EOverflow& E) {
      EXPECT_FALSE(E.Message.empty()) << Text;
    }
  }
}

TEST_F(NumtextStrictReadErrors, PartialValueTooLargeGivesDefault) {
  UseSeparators('.', ',');
  EXPECT_EQ(TextToFloatDef(std::string(400, '9') + "x", Default), Default);
}

TEST_F(NumtextStrictReadErrors, TextToFloatDefaultsToZero) {
  UseSeparators('.', ',');
  EXPECT_EQ(TextToFloat("abc"), 0.0);
  EXPECT_EQ(TextToFloat("2.5"), 2.5);
}

// ',' as the decimal separator: the whole text must be a number written with ','.
class NumtextLocaleRead : public SeparatorTestWithParam<ReadCase> {};

TEST_P(NumtextLocaleRead, ReadsValue) {
  UseSeparators(',', '.');
  EXPECT_EQ(TextToFloatDef(GetParam().Text, Default), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumtextLocaleRead,
    ::testing::Values(ReadCase{"12,5", 12.5}, ReadCase{"-1,5e2", -150.0},
                      ReadCase{"+1,25E+1", 12.5}, ReadCase{"1E", 1.0}, ReadCase{"1e-", 1.0},
                      ReadCase{",5", 0.5}, ReadCase{"5,", 5.0}, ReadCase{",", 0.0},
                      ReadCase{"1 234,5", 1234.5}, ReadCase{"1e-400", 0.0},
                      ReadCase{"12.5", Default}, ReadCase{"1,2,3", Default},
                      ReadCase{"1,5x", Default}, ReadCase{"", Default}, ReadCase{"-", Default},
                      ReadCase{"E5", Default}, ReadCase{"1e5e", Default},
                      // Overflow is one more failure here, not an error.
                      ReadCase{"1e400", Default}, ReadCase{"-1,8e308", Default}));

struct GroupedCase {
  char Decimal;
  char Thousand;
  const char* Text;
  double Expected;
};

void PrintTo(const GroupedCase& C, std::ostream* Os) {
  *Os << '"' << C.Text << "\" with '" << C.Decimal << "' and '" << C.Thousand << "'";
}

// A thousand separator that CleanNumberText keeps is dropped only where FormatDesim would have
// put it: groups of three digits in the whole part, the first of one to three. Every other
// text reads as it did before.
class NumtextGroupedRead : public SeparatorTestWithParam<GroupedCase> {};

TEST_P(NumtextGroupedRead, ReadsValue) {
  const GroupedCase& C = GetParam();
  UseSeparators(C.Decimal, C.Thousand);
  EXPECT_EQ(TextToFloatDef(C.Text, Default), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(AsFormatted, NumtextGroupedRead,
                         ::testing::Values(GroupedCase{',', '.', "1.500,000000", 1500.0},
                                           GroupedCase{',', '.', "1.234,5", 1234.5},
                                           GroupedCase{',', '.', "-12.345.678,25", -12345678.25},
                                           GroupedCase{',', '.', "100.000", 100000.0},
                                           GroupedCase{',', '.', " 1.234,5 ", 1234.5},
                                           GroupedCase{'.', '\'', "1'234.5", 1234.5},
                                           GroupedCase{'.', '\'', "-12'345'678", -12345678.0},
                                           GroupedCase{',', '\'', "1'234,5", 1234.5},
                                           GroupedCase{'.', '_', "1_000_000.125", 1000000.125}));

INSTANTIATE_TEST_SUITE_P(
    NotAsFormatted, NumtextGroupedRead,
    ::testing::Values(
        GroupedCase{',', '.', "12.5", Default}, GroupedCase{',', '.', "1.23", Default},
        GroupedCase{',', '.', "1.2345,5", Default}, GroupedCase{',', '.', "1234.567,5", Default},
        GroupedCase{',', '.', ".123,5", Default}, GroupedCase{',', '.', "1..234", Default},
        GroupedCase{',', '.', "1.234.5", Default}, GroupedCase{',', '.', "1.234,", Default},
        GroupedCase{',', '.', "1.234,5.6", Default}, GroupedCase{',', '.', "1.234,5e3", Default},
        GroupedCase{',', '.', "1.234x", Default}, GroupedCase{',', '.', "-.234", Default},
        GroupedCase{',', '.', "1.234,,5", Default},
        // The format writes neither a plus nor a first group beginning with 0: "0.500" is one
        // half typed with the other point.
        GroupedCase{',', '.', "+999.999", Default}, GroupedCase{',', '.', "0.500", Default},
        GroupedCase{',', '.', "00.500", Default}, GroupedCase{',', '.', "000.001", Default},
        GroupedCase{'.', '\'', "0'500", 0.0},
        // The strict path keeps reading the digits before the fault.
        GroupedCase{'.', '\'', "1'23.5", 1.0}, GroupedCase{'.', '\'', "1234'567", 1234.0},
        GroupedCase{'.', '\'', "1'234'5", 1.0}, GroupedCase{'.', '\'', "1'234.5e2", 1.0},
        // Separators CleanNumberText removes go wherever they stand.
        GroupedCase{'.', ',', "12,5", 125.0}, GroupedCase{',', ' ', "1 2 3,5", 123.5},
        // A separator that could be part of a number is never one.
        GroupedCase{'.', 'e', "1e234", 1e234}, GroupedCase{'.', '.', "1.234.5", 1234.0}));

// FormatDesim then TextToFloatDef gives back the value as the format rounded it.
struct RoundTripCase {
  double Value;
  int Desim;
  double Rounded;
};

struct SeparatorPair {
  char Decimal;
  char Thousand;
};

void CheckRoundTrips(std::initializer_list<SeparatorPair> Pairs,
                     std::initializer_list<RoundTripCase> Cases) {
  for (const SeparatorPair P : Pairs) {
    FormatSettings().DecimalSeparator = P.Decimal;
    FormatSettings().ThousandSeparator = P.Thousand;
    for (const RoundTripCase& C : Cases) {
      const std::string Text = FormatDesim(C.Desim, C.Value);
      EXPECT_EQ(TextToFloatDef(Text, Default), C.Rounded)
          << '"' << Text << "\" with '" << P.Decimal << "' and '" << P.Thousand << "'";
    }
  }
}

class NumtextRoundTrip : public SeparatorTest {};

TEST_F(NumtextRoundTrip, WithoutGrouping) {
  CheckRoundTrips({{'.', ','}, {',', '.'}, {',', ' '}},
                  {{0.125, 2, 0.13},
                   {1.005, 2, 1.0},
                   {-0.071439, 6, -0.071439},
                   {2.5, 0, 3.0},
                   {-0.995, 2, -0.99},
                   {2.0 / 3, -1, 0.666666666666667},
                   {1234.5, -1, 1234.5},
                   {0.000015, -1, 0.000015},
                   {-1.2345678901234567e20, -1, -1.23456789012346e20},
                   {1e20, 2, 1e20},
                   {1.2345678901234567e20, 0, 1.23456789012345668e20}});
}

const std::initializer_list<RoundTripCase> GroupedValues = {
    {1234567.891, 2, 1234567.89},
    {-1234.5, 0, -1235.0},
    {100000.0, 6, 100000.0},
    {1500.0, 6, 1500.0},
    {999.9996, 3, 1000.0},
    {-999.9996, 3, -1000.0},
    {1234567890123456.7, 2, 1234567890123456.75}};

TEST_F(NumtextRoundTrip, WithGrouping) {
  CheckRoundTrips(
      {{'.', ','}, {',', ' '}, {',', '\xA0'}, {'.', ' '}, {',', '.'}, {'.', '\''}, {',', '\''}},
      GroupedValues);
}

// Every pair of separators the regional settings give, over all the locales Qt knows.
TEST_F(NumtextRoundTrip, WithTheSeparatorsOfEveryLocale) {
  std::set<std::pair<char, char>> Pairs;
  for (const QLocale& L :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const TFormatSettings S = FormatSettingsOf(L);
    if (Pairs.insert({S.DecimalSeparator, S.ThousandSeparator}).second) {
      SCOPED_TRACE(L.name().toStdString());
      CheckRoundTrips({{S.DecimalSeparator, S.ThousandSeparator}}, GroupedValues);
    }
  }
  EXPECT_TRUE(Pairs.contains({',', '.'})) << "the locales of Germany, Italy, Spain, ...";
}

} // namespace

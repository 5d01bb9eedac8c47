/*
 * Checks a numeric entry register that is edited key by key (digits, point, backspace, sign key,
 * spin steps), along with its loading, arithmetic, limit and text-formatting calls. Press turns
 * one key character into one register call, and Typed plays a key string on a cleared register.
 * Play runs tables of Sequence rows: it builds a register, optionally clears it, presses each
 * Step's key and then compares the text, value, State, Sign and IsLoaded against that step's
 * expectations. The later tests call the register directly, and the backspace tests compare
 * against independent oracles built on std::from_chars and std::to_chars.
 */
#include "desim.h"
#include "numtext.h"
#include "separators.h"
#include "sysutils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// These are expected results for overflowing and undefined arithmetic. NaN never compares equal,
// so every check against it goes through std::isnan instead of EXPECT_EQ.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// These are short aliases for the register's named states. The State column in the tables also
// holds plain positive counts, which give the number of decimals typed so far, as in "5.25" having
// State 2.
constexpr int L = cDesim::Loaded;
constexpr int E = cDesim::Empty;
constexpr int W = cDesim::Whole;
constexpr int P = cDesim::Point;

// Every test starts with '.' and ','.
class Desim : public SeparatorTest {
protected:
  // The base fixture is set up first, and then '.' becomes the decimal separator and ',' the
  // thousands separator. The grouped texts expected in the tables, such as "1,234.5", depend on
  // this pair, and a test that needs other separators calls UseSeparators itself.
  void SetUp() override {
    SeparatorTest::SetUp();
    UseSeparators('.', ',');
  }
};

// The constructor takes MinDecimals first, then the value, the low and high bounds and
// MaxDecimals. A register built here is Loaded with Value, and its bounds of -100000 and 100000
// match the defaults in the Limits cases.
cDesim Register(double Value = 0, int MaxDecimals = 6, int MinDecimals = 0) {
  return cDesim(MinDecimals, Value, -100000, 100000, MaxDecimals);
}

// Keys: a digit; '.' the point; '<' backspace that removes something, '|' backspace with
// nothing to remove; '~' the sign key; '^' and 'v' the spin steps +1 and -1.
void Press(cDesim& R, char Key) {
  // Both '<' and '|' call Backspace and differ only in the expected return value, so a table
  // records whether anything was removed. A non-digit key that is unknown fails the ASSERT_TRUE,
  // which returns from Press only, so the test goes on with its next step.
  switch (Key) {
  case '.':
    R.DecimalPoint();
    break;
  case '<':
    EXPECT_TRUE(R.Backspace());
    break;
  case '|':
    EXPECT_FALSE(R.Backspace());
    break;
  case '~':
    R.Negate();
    break;
  case '^':
    R.AddStep(1);
    break;
  case 'v':
    R.AddStep(-1);
    break;
  default:
    ASSERT_TRUE(Key >= '0' && Key <= '9') << Key;
    R.AddDigit(Key - '0');
  }
}

// Clear runs before the keys are pressed, so every key string starts from an Empty register with
// sign 1. A pending minus can only come from a '~' key.
cDesim Typed(const std::string& Keys, int MaxDecimals = 6) {
  cDesim R = Register(0, MaxDecimals);
  R.Clear();
  for (const char Key : Keys)
    Press(R, Key);
  return R;
}

// What the register shows and holds after a key.
struct Step {
  // Sign defaults to 1, so only the steps where a minus is still waiting on a zero value list -1.
  Step(char Key, const char* Text, double Value, int State, int Sign = 1)
      : Key(Key), Text(Text), Value(Value), State(State), Sign(Sign) {}
  char Key;
  const char* Text;
  double Value;
  // This is one of E, W, P or L, or the number of decimals typed so far.
  int State;
  // The tables give -1 only while the register's value is zero and a minus is pending, as with
  // "-", "-0." or a negated Loaded 0. Once a non-zero digit takes the minus, as in "-5", Sign
  // reads 1 again.
  int Sign;
};

// Keys pressed on a register that starts Empty, or Loaded with Start.
struct Sequence {
  const char* Name;
  // When true, the register is cleared before the keys are pressed. When false, the keys act on
  // Start as a Loaded number.
  bool FromEmpty;
  double Start;
  std::vector<Step> Steps;
  int MaxDecimals;
  int MinDecimals;
};

// Start is 0 and MinDecimals is 0 here, and Play clears the register anyway, so neither affects a
// typed sequence.
Sequence Typing(const char* Name, std::vector<Step> Steps, int MaxDecimals = 6) {
  return {Name, true, 0, std::move(Steps), MaxDecimals, 0};
}

// Start is shown as a Loaded number using MinDecimals to MaxDecimals decimals before the first key
// is pressed.
Sequence OnLoaded(const char* Name, double Start, std::vector<Step> Steps, int MaxDecimals = 6,
                  int MinDecimals = 0) {
  return {Name, false, Start, std::move(Steps), MaxDecimals, MinDecimals};
}

// Typed decimals are sums of digit / 10^k and may sit an ulp off the written number; what
// Backspace leaves is the nearest double to its text, so that is compared exactly.
void Play(const std::vector<Sequence>& Table) {
  // Each sequence gets a fresh register, so no state leaks between rows. The two SCOPED_TRACE
  // calls make a failure name both the sequence and the keys pressed up to that point.
  for (const Sequence& S : Table) {
    SCOPED_TRACE(S.Name);
    cDesim R = Register(S.Start, S.MaxDecimals, S.MinDecimals);
    if (S.FromEmpty)
      R.Clear();
    std::string Keys;
    for (const Step& St : S.Steps) {
      Keys += St.Key;
      SCOPED_TRACE("keys " + Keys);
      Press(R, St.Key);
      EXPECT_EQ(R.GetText(), St.Text);
      // After a typed key, EXPECT_DOUBLE_EQ tolerates a few ulps, since 0.1 + 0.02 + 0.003 need
      // not equal the double 0.123. After a backspace, the value must match exactly.
      if (std::isnan(St.Value))
        EXPECT_TRUE(std::isnan(R.GetValue()));
      else if (St.Key == '<' || St.Key == '|')
        EXPECT_EQ(R.GetValue(), St.Value);
      else
        EXPECT_DOUBLE_EQ(R.GetValue(), St.Value);
      EXPECT_EQ(R.State(), St.State);
      EXPECT_EQ(R.Sign(), St.Sign);
      // This checks that IsLoaded agrees with the State query in every step of every table.
      EXPECT_EQ(R.IsLoaded(), St.State == L);
    }
  }
}

TEST_F(Desim, TypingDigitsAndThePoint) {
  // The cases include the following: leading zeros stay a single "0"; a seventh decimal or a
  // second point is ignored; a maximum of 0 or below allows no point at all; a pending minus waits
  // through zeros until the first non-zero digit; after a spin step the register is still Empty
  // but its digits continue the stepped value, so '^' then '5' gives 15.
  Play({
      Typing("zeros do not pile up", {{'0', "0", 0, W},
                                      {'0', "0", 0, W},
                                      {'0', "0", 0, W},
                                      {'7', "7", 7, W},
                                      {'0', "70", 70, W}}),
      Typing("whole digits, point, decimals",
             {{'5', "5", 5, W}, {'.', "5.", 5, P}, {'2', "5.2", 5.2, 1}, {'5', "5.25", 5.25, 2}}),
      OnLoaded("a digit replaces a Loaded number", 12.5, {{'3', "3", 3, W}, {'1', "31", 31, W}}),
      Typing("a seventh decimal is ignored", {{'.', "0.", 0, P},
                                              {'1', "0.1", 0.1, 1},
                                              {'2', "0.12", 0.12, 2},
                                              {'3', "0.123", 0.123, 3},
                                              {'4', "0.1234", 0.1234, 4},
                                              {'5', "0.12345", 0.12345, 5},
                                              {'6', "0.123456", 0.123456, 6},
                                              {'7', "0.123456", 0.123456, 6},
                                              {'.', "0.123456", 0.123456, 6}}),
      Typing(
          "zero decimals are shown",
          {{'.', "0.", 0, P}, {'0', "0.0", 0, 1}, {'0', "0.00", 0, 2}, {'7', "0.007", 0.007, 3}}),
      Typing("a second point is ignored", {{'5', "5", 5, W},
                                           {'.', "5.", 5, P},
                                           {'.', "5.", 5, P},
                                           {'2', "5.2", 5.2, 1},
                                           {'.', "5.2", 5.2, 1}}),
      Typing("point on a typed zero", {{'0', "0", 0, W}, {'.', "0.", 0, P}}),
      Typing("no point when no decimals are allowed",
             {{'.', "", 0, E}, {'5', "5", 5, W}, {'.', "5", 5, W}}, 0),
      Typing("a negative maximum allows no point either",
             {{'.', "", 0, E}, {'5', "5", 5, W}, {'.', "5", 5, W}}, -1),
      Typing("the minus goes into the first non-zero digit",
             {{'~', "-", 0, E, -1}, {'5', "-5", -5, W}, {'3', "-53", -53, W}}),
      Typing(
          "zeros keep a pending minus",
          {{'~', "-", 0, E, -1}, {'0', "-0", 0, W, -1}, {'0', "-0", 0, W, -1}, {'3', "-3", -3, W}}),
      Typing("point after a minus", {{'~', "-", 0, E, -1},
                                     {'.', "-0.", 0, P, -1},
                                     {'0', "-0.0", 0, 1, -1},
                                     {'5', "-0.05", -0.05, 2}}),
      Typing("minus on a typed zero, then the point",
             {{'0', "0", 0, W}, {'~', "-0", 0, W, -1}, {'.', "-0.", 0, P, -1}}),
      Typing("a negative number grows away from zero", {{'1', "1", 1, W},
                                                        {'2', "12", 12, W},
                                                        {'~', "-12", -12, W},
                                                        {'3', "-123", -123, W},
                                                        {'.', "-123.", -123, P},
                                                        {'4', "-123.4", -123.4, 1}}),
      Typing("digits continue a spin step", {{'^', "1", 1, E}, {'5', "15", 15, W}}),
      Typing("digits continue a step down", {{'v', "-1", -1, E}, {'5', "-15", -15, W}}),
      Typing("point after a spin step",
             {{'^', "1", 1, E}, {'.', "1.", 1, P}, {'5', "1.5", 1.5, 1}}),
      OnLoaded("a negated Loaded zero gives its minus to the first digit", 0,
               {{'~', "0", 0, L, -1}, {'4', "-4", -4, W}}),
      OnLoaded("a negated Loaded zero, then 0", 0, {{'~', "0", 0, L, -1}, {'0', "-0", 0, W, -1}}),
      Typing("at the maximum the point changes nothing",
             {{'1', "1", 1, W},
              {'.', "1.", 1, P},
              {'5', "1.5", 1.5, 1},
              {'6', "1.5", 1.5, 1},
              {'.', "1.5", 1.5, 1}},
             1),
  });
}

TEST_F(Desim, Backspace) {
  // The cases include the following: a zero and its minus are removed by one key; the first
  // backspace on a Loaded number returns true but only turns it into its typed form with the same
  // text; Loaded values with more decimals than the maximum start from the rounded text shown; a
  // grouped Loaded number loses its grouping once it reaches W; a maximum of -1 (or -3, counted as
  // -1) gives W with the general-format text.
  Play({
      Typing("digit after a minus, back to nothing", {{'~', "-", 0, E, -1},
                                                      {'5', "-5", -5, W},
                                                      {'<', "-", 0, E, -1},
                                                      {'<', "", 0, E},
                                                      {'|', "", 0, E}}),
      Typing("a zero and its minus go together",
             {{'~', "-", 0, E, -1}, {'0', "-0", 0, W, -1}, {'<', "", 0, E}}),
      Typing("a typed zero", {{'0', "0", 0, W}, {'<', "", 0, E}, {'|', "", 0, E}}),
      Typing("decimals, point, then whole digits", {{'5', "5", 5, W},
                                                    {'.', "5.", 5, P},
                                                    {'2', "5.2", 5.2, 1},
                                                    {'5', "5.25", 5.25, 2},
                                                    {'<', "5.2", 5.2, 1},
                                                    {'<', "5.", 5, P},
                                                    {'<', "5", 5, W},
                                                    {'<', "", 0, E},
                                                    {'|', "", 0, E}}),
      Typing("a typed trailing zero", {{'2', "2", 2, W},
                                       {'.', "2.", 2, P},
                                       {'3', "2.3", 2.3, 1},
                                       {'0', "2.30", 2.3, 2},
                                       {'<', "2.3", 2.3, 1},
                                       {'<', "2.", 2, P}}),
      Typing("negative whole digits, then a lone minus", {{'~', "-", 0, E, -1},
                                                          {'5', "-5", -5, W},
                                                          {'3', "-53", -53, W},
                                                          {'<', "-5", -5, W},
                                                          {'<', "-", 0, E, -1},
                                                          {'<', "", 0, E}}),
      Typing("a single digit", {{'7', "7", 7, W}, {'<', "", 0, E}}),
      Typing("a negative decimal cut to zero keeps its minus", {{'~', "-", 0, E, -1},
                                                                {'.', "-0.", 0, P, -1},
                                                                {'5', "-0.5", -0.5, 1},
                                                                {'<', "-0.", 0, P, -1},
                                                                {'<', "-0", 0, W, -1},
                                                                {'<', "", 0, E},
                                                                {'|', "", 0, E}}),
      Typing("one decimal back to the point", {{'5', "5", 5, W},
                                               {'3', "53", 53, W},
                                               {'.', "53.", 53, P},
                                               {'7', "53.7", 53.7, 1},
                                               {'<', "53.", 53, P}}),
      Typing("decimals at the maximum",
             {{'1', "1", 1, W},
              {'.', "1.", 1, P},
              {'2', "1.2", 1.2, 1},
              {'3', "1.23", 1.23, 2},
              {'4', "1.23", 1.23, 2},
              {'<', "1.2", 1.2, 1}},
             2),
      Typing("the only decimal at the maximum",
             {{'1', "1", 1, W}, {'.', "1.", 1, P}, {'2', "1.2", 1.2, 1}, {'<', "1.", 1, P}}, 1),
      Typing("nothing typed after a spin step: nothing to remove",
             {{'^', "1", 1, E}, {'|', "1", 1, E}}),
      OnLoaded("Loaded with decimals turns into its typed form", 5.25,
               {{'<', "5.25", 5.25, 2}, {'<', "5.2", 5.2, 1}, {'<', "5.", 5, P}}),
      OnLoaded("Loaded whole number", 5, {{'<', "5", 5, W}, {'<', "", 0, E}, {'|', "", 0, E}}),
      OnLoaded("Loaded negative whole number", -53, {{'<', "-53", -53, W}, {'<', "-5", -5, W}}),
      OnLoaded("Loaded beyond the maximum: as shown", 0.1234567,
               {{'<', "0.123457", 0.123457, 6}, {'<', "0.12345", 0.12345, 5}}),
      OnLoaded("Loaded with no decimals allowed: Point", 5.25,
               {{'<', "5.", 5, P}, {'<', "5", 5, W}}, 0),
      OnLoaded("Loaded with its fewest decimals: typed without them", 5, {{'<', "5", 5, W}}, 6, 2),
      OnLoaded("Loaded tiny negative: its minus stays", -1e-7,
               {{'<', "-0.000000", 0, 6, -1}, {'<', "-0.00000", 0, 5, -1}}),
      OnLoaded("a negated Loaded zero shows its minus once typed", 0,
               {{'~', "0", 0, L, -1}, {'<', "-0", 0, W, -1}, {'<', "", 0, E}}),
      OnLoaded("Loaded with grouping", 1234.5,
               {{'<', "1,234.5", 1234.5, 1},
                {'<', "1,234.", 1234, P},
                {'<', "1234", 1234, W},
                {'<', "123", 123, W}}),
      OnLoaded("Loaded fraction that shows as a whole number", 2.9999999999999996,
               {{'<', "3", 3, W}, {'<', "", 0, E}}),
      OnLoaded("Loaded in the general format", 5.25, {{'<', "5.25", 5.25, W}, {'<', "", 0, E}}, -1),
      OnLoaded("a maximum below -1 counts as -1", 5.25, {{'<', "5.25", 5.25, W}}, -3),
  });
}

TEST_F(Desim, Negate) {
  // Negate flips a Loaded number and keeps it Loaded. On any zero, whether Loaded, typed or Empty,
  // it only toggles the pending sign. A non-zero typed number keeps its state and number of
  // decimals, and its Sign stays 1.
  Play({
      OnLoaded("Loaded stays Loaded", 2.5, {{'~', "-2.5", -2.5, L}, {'~', "2.5", 2.5, L}}),
      OnLoaded("a Loaded zero flips the pending sign only", 0,
               {{'~', "0", 0, L, -1}, {'~', "0", 0, L}}),
      Typing("Empty", {{'~', "-", 0, E, -1}, {'~', "", 0, E}}),
      Typing("Empty with a spin value", {{'^', "1", 1, E}, {'~', "-1", -1, E}}),
      Typing("typed zero", {{'0', "0", 0, W}, {'~', "-0", 0, W, -1}, {'~', "0", 0, W}}),
      Typing("whole number",
             {{'1', "1", 1, W}, {'2', "12", 12, W}, {'~', "-12", -12, W}, {'~', "12", 12, W}}),
      Typing("point",
             {{'5', "5", 5, W}, {'.', "5.", 5, P}, {'~', "-5.", -5, P}, {'~', "5.", 5, P}}),
      Typing("point on zero", {{'.', "0.", 0, P}, {'~', "-0.", 0, P, -1}}),
      Typing("decimals",
             {{'5', "5", 5, W},
              {'.', "5.", 5, P},
              {'2', "5.2", 5.2, 1},
              {'~', "-5.2", -5.2, 1},
              {'5', "-5.25", -5.25, 2},
              {'~', "5.25", 5.25, 2}},
             2),
  });
}

TEST_F(Desim, SpinSteps) {
  // Steps add or subtract 1 and keep the state and the number of decimals, so "2.50" steps to
  // "3.50". On an Empty register, stepping back to zero shows "" again, and stepping -1 up shows a
  // lone "-". With two decimals, 0.25 - 1 gives -0.75, shown as "-0.75".
  Play({
      OnLoaded("Loaded stays Loaded", 2.5,
               {{'^', "3.5", 3.5, L}, {'v', "2.5", 2.5, L}, {'v', "1.5", 1.5, L}}),
      OnLoaded("Loaded through zero", 0.5, {{'v', "-0.5", -0.5, L}, {'^', "0.5", 0.5, L}}),
      OnLoaded("Loaded -1 up: a zero with a pending minus", -1,
               {{'^', "0", 0, L, -1}, {'4', "-4", -4, W}}),
      Typing("Empty", {{'^', "1", 1, E}, {'^', "2", 2, E}, {'v', "1", 1, E}, {'v', "", 0, E}}),
      Typing("Empty, down and back up: a lone minus", {{'v', "-1", -1, E}, {'^', "-", 0, E, -1}}),
      Typing("Empty with a minus", {{'~', "-", 0, E, -1}, {'^', "1", 1, E}}),
      Typing("typed zero", {{'0', "0", 0, W}, {'^', "1", 1, W}, {'v', "0", 0, W}}),
      Typing("whole -1 up: -0",
             {{'~', "-", 0, E, -1}, {'1', "-1", -1, W}, {'^', "-0", 0, W, -1}, {'^', "1", 1, W}}),
      Typing("whole number",
             {{'4', "4", 4, W}, {'2', "42", 42, W}, {'^', "43", 43, W}, {'v', "42", 42, W}}),
      Typing("point", {{'5', "5", 5, W}, {'.', "5.", 5, P}, {'^', "6.", 6, P}, {'v', "5.", 5, P}}),
      Typing("point with a pending minus",
             {{'~', "-", 0, E, -1}, {'.', "-0.", 0, P, -1}, {'^', "1.", 1, P}}),
      Typing("decimals keep their count", {{'2', "2", 2, W},
                                           {'.', "2.", 2, P},
                                           {'5', "2.5", 2.5, 1},
                                           {'0', "2.50", 2.5, 2},
                                           {'^', "3.50", 3.5, 2}}),
      Typing("decimals at the maximum, below zero",
             {{'.', "0.", 0, P},
              {'2', "0.2", 0.2, 1},
              {'5', "0.25", 0.25, 2},
              {'v', "-0.75", -0.75, 2},
              {'^', "0.25", 0.25, 2}},
             2),
  });
}

// These are one register's decimal bounds, the value it is loaded with and the text it is expected
// to show.
struct LoadedTextCase {
  int MinDecimals;
  int MaxDecimals;
  double Value;
  const char* Text;
};

// The shown text uses the fewest decimals from MinDecimals up to MaxDecimals that the value needs,
// rounded at the maximum: 1/3 gives "0.333333" and 1.23456 with a maximum of 3 gives "1.235". When
// the minimum exceeds the maximum, as in {2, 1}, the maximum wins and 5 shows as "5.0". -0.0 shows
// no minus. GetValue still returns the unrounded value.
TEST_F(Desim, LoadedTextHasTheDecimalsItNeedsWithinItsBounds) {
  const LoadedTextCase Cases[] = {
      {0, 6, 5, "5"},
      {0, 6, 5.25, "5.25"},
      {0, 6, 0.071439, "0.071439"},
      {0, 6, 1.0 / 3, "0.333333"},
      {0, 6, 1e-7, "0.000000"},
      {6, 6, 5, "5.000000"},
      {6, 6, -0.071439, "-0.071439"},
      {0, 3, 1.23456, "1.235"},
      {2, 1, 5, "5.0"},
      {0, -1, 1234.5, "1234.5"},
      {0, 6, 1234567.5, "1,234,567.5"},
      {0, 6, -0.0, "0"},
      {2, 6, -0.0, "0.00"},
  };
  for (const LoadedTextCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const cDesim R = Register(C.Value, C.MaxDecimals, C.MinDecimals);
    EXPECT_EQ(R.GetText(), C.Text);
    EXPECT_TRUE(R.IsLoaded());
    EXPECT_EQ(R.GetValue(), C.Value);
  }
}

TEST_F(Desim, PointOnALoadedNumberKeepsItsWholePart) {
  // The point cuts a Loaded number to its whole part, rounding toward zero: 12.75 becomes 12 and
  // -12.75 becomes -12. When -0.25 is cut to zero, the minus stays pending. With no decimals
  // allowed the key changes nothing, so the value stays 12.75 while the text shows the rounded
  // "13".
  Play({
      OnLoaded("whole number", 15,
               {{'.', "15.", 15, P}, {'2', "15.2", 15.2, 1}, {'5', "15.25", 15.25, 2}}),
      OnLoaded("decimals are dropped", 12.75, {{'.', "12.", 12, P}, {'5', "12.5", 12.5, 1}}),
      OnLoaded("negative", -12.75, {{'.', "-12.", -12, P}, {'5', "-12.5", -12.5, 1}}),
      OnLoaded("negative cut to zero keeps its minus", -0.25,
               {{'.', "-0.", 0, P, -1}, {'5', "-0.5", -0.5, 1}}),
      OnLoaded("positive cut to zero", 0.25, {{'.', "0.", 0, P}}),
      OnLoaded("negated zero", 0, {{'~', "0", 0, L, -1}, {'.', "-0.", 0, P, -1}}),
      OnLoaded("backspace then takes the point", 12.75, {{'.', "12.", 12, P}, {'<', "12", 12, W}}),
      OnLoaded("grouped", 1234.5, {{'.', "1,234.", 1234, P}}),
      OnLoaded("no decimals allowed: nothing happens", 12.75, {{'.', "13", 12.75, L}}, 0),
  });
}

TEST_F(Desim, PuttingANumberIn) {
  // The pending minus from "~" is dropped by Load, which leaves a Loaded 3 with sign 1.
  cDesim R = Typed("~");
  R.Load(3);
  EXPECT_EQ(R.GetText(), "3");
  EXPECT_TRUE(R.IsLoaded());
  EXPECT_EQ(R.Sign(), 1);

  // LoadFrom passes on no pending minus, and TakeValue drops the register's own.
  R.LoadFrom(Typed("~"));
  // The source register holds a zero with a pending minus, yet the copy shows "0" with sign 1.
  EXPECT_EQ(R.GetText(), "0");
  EXPECT_EQ(R.Sign(), 1);
  R.LoadFrom(Typed("~5.2"));
  EXPECT_EQ(R.GetText(), "-5.2");
  EXPECT_TRUE(R.IsLoaded());

  // TakeValue keeps the stage of the typing.
  cDesim T = Typed("2.50");
  T.TakeValue(Register(3.14159));
  EXPECT_EQ(T.GetText(), "3.14");
  EXPECT_EQ(T.GetValue(), 3.14159);
  EXPECT_EQ(T.State(), 2);
  cDesim M = Typed("~");
  // The register stays Empty with text "", and its own pending minus is cleared.
  M.TakeValue(Register(0));
  EXPECT_EQ(M.GetText(), "");
  EXPECT_EQ(M.Sign(), 1);
  EXPECT_EQ(M.State(), E);

  // SetValue keeps the stage too; a negative number set to zero keeps its minus.
  cDesim S = Typed("53");
  // The typed "53" keeps state W, so zero is shown as a typed "0" rather than a Loaded number.
  S.SetValue(0);
  EXPECT_EQ(S.GetText(), "0");
  EXPECT_EQ(S.State(), W);
  S = Typed("~53");
  // "-53" set to 0 keeps its minus as a pending sign ("-0", Sign -1). Setting -2 then puts the
  // minus back into the value, so Sign returns to 1.
  S.SetValue(0);
  EXPECT_EQ(S.GetText(), "-0");
  EXPECT_EQ(S.Sign(), -1);
  S.SetValue(-2);
  EXPECT_EQ(S.GetText(), "-2");
  EXPECT_EQ(S.Sign(), 1);

  cDesim C = Register(7.5);
  // Clearing a Loaded 7.5 leaves Empty with an empty text and a value of 0.
  C.Clear();
  EXPECT_EQ(C.GetText(), "");
  EXPECT_EQ(C.State(), E);
  EXPECT_EQ(C.GetValue(), 0);
}

// This holds an operator key, two operand values and the expected value of the result.
struct CalcCase {
  char Op;
  double A;
  double B;
  double Result;
};

// Division by any zero, including -0.0, leaves the dividend as the result: 12 / 0 gives 12 and 0 /
// 0 gives 0. Overflow gives Inf or -Inf, while Inf * 0 and Inf + -Inf give NaN. The result
// register starts as a typed "-0." with a pending minus, and it always ends Loaded with sign 1
// while both operands stay unchanged.
TEST_F(Desim, CalculateLoadsTheResult) {
  const CalcCase Cases[] = {
      {'+', 12, 3.5, 15.5},       {'-', 2, 5, -3},    {'*', 1.5, -4, -6},
      {'x', 1.5, -4, -6},         {'/', 7, 2, 3.5},   {'/', 12, 0, 12},
      {'/', -12, -0.0, -12},      {'/', 0, 0, 0},     {'*', 1e308, 10, Inf},
      {'-', -1e308, 1e308, -Inf}, {'*', Inf, 0, NaN}, {'+', Inf, -Inf, NaN},
  };
  for (const CalcCase& C : Cases) {
    // std::to_string prints six decimals, so the trace label is enough to find the row even if it
    // is not exact.
    SCOPED_TRACE(std::string(1, C.Op) + " " + std::to_string(C.A) + " " + std::to_string(C.B));
    const cDesim A = Register(C.A);
    const cDesim B = Register(C.B);
    cDesim R = Typed("~0.");
    R.Calculate(C.Op, A, B);
    if (std::isnan(C.Result))
      EXPECT_TRUE(std::isnan(R.GetValue()));
    else
      EXPECT_EQ(R.GetValue(), C.Result);
    EXPECT_TRUE(R.IsLoaded());
    EXPECT_EQ(R.Sign(), 1);
    EXPECT_EQ(A.GetValue(), C.A);
    EXPECT_EQ(B.GetValue(), C.B);
  }
}

TEST_F(Desim, CalculateReadsTypedOperands) {
  // MinDecimals is 6, so every result shows six decimals. Typed operands count by their value:
  // "-0.5" times 12 gives "-6.000000", a lone minus is a zero divisor so 12 is kept, and an empty
  // register counts as 0, so 0 - 3 gives -3.
  cDesim R(6, 0, -100000, 100000, 6);
  R.Calculate('x', Typed("~0.5"), Typed("12"));
  EXPECT_EQ(R.GetText(), "-6.000000");
  // A zero with a pending minus is a zero divisor too.
  R.Calculate('/', Typed("12"), Typed("~"));
  EXPECT_EQ(R.GetText(), "12.000000");
  R.Calculate('-', Typed(""), Typed("3."));
  EXPECT_EQ(R.GetText(), "-3.000000");
}

TEST_F(Desim, UnknownOperatorChangesNothing) {
  // None of these characters is an operator, including the separators, a space, a digit and the
  // null character. The typed "-4." therefore keeps its text and its Point state.
  for (const char Op : {'X', '=', ',', '.', ' ', '%', '\0', '5'}) {
    SCOPED_TRACE(static_cast<int>(Op));
    cDesim R = Typed("~4.");
    R.Calculate(Op, Register(2), Register(3));
    EXPECT_EQ(R.GetText(), "-4.");
    EXPECT_EQ(R.State(), P);
  }
}

TEST_F(Desim, OperationsMayWriteIntoAnOperand) {
  // The result register may also be an operand, so each value is read before the result is
  // written: 12 + 4 = 16, 4 - 16 = -12, (-12)² = 144, 144 / 4 = 36 and 36 / 36 = 1.
  cDesim R = Register(12);
  const cDesim B = Register(4);
  R.Add(R, B);
  EXPECT_EQ(R.GetValue(), 16);
  R.Subtract(B, R);
  EXPECT_EQ(R.GetValue(), -12);
  R.Multiply(R, R);
  EXPECT_EQ(R.GetValue(), 144);
  R.Divide(R, B);
  EXPECT_EQ(R.GetValue(), 36);
  R.Divide(R, R);
  EXPECT_EQ(R.GetValue(), 1);
}

TEST_F(Desim, IsOperatorKnowsExactlyTheCalculatorKeys) {
  // This covers all 256 char values, so the five operator keys are the only ones accepted.
  // IsOperator is static and needs no register.
  for (int Ch = 0; Ch < 256; ++Ch) {
    const char C = static_cast<char>(Ch);
    const bool Expected = C == '*' || C == '+' || C == '-' || C == '/' || C == 'x';
    EXPECT_EQ(cDesim::IsOperator(C), Expected) << Ch;
  }
}

// This holds the register's bounds and the three expected answers. Over and Under cannot both be
// true, and InRange is false whenever either is set.
struct LimitCase {
  const char* Keys; // typed from Empty; an empty text loads Value instead
  double Value;
  double Low;
  double High;
  bool Over;
  bool Under;
  bool InRange;
};

// Both bounds are inclusive. On a 0..10 range, -0.0 and a pending minus on a zero are in range,
// but a typed "-0.001" is under. The smallest positive double is over a high bound of 0. NaN is
// neither over nor under, and it is still not in range.
TEST_F(Desim, Limits) {
  const LimitCase Cases[] = {
      {"", 100000, -100000, 100000, false, false, true},
      {"", -100000, -100000, 100000, false, false, true},
      {"", 100000.000001, -100000, 100000, true, false, false},
      {"", -100000.000001, -100000, 100000, false, true, false},
      {"", 5, 5, 5, false, false, true},
      {"", -0.0, 0, 10, false, false, true},
      {"~", 0, 0, 10, false, false, true},
      {"~0.", 0, 0, 10, false, false, true},
      {"~0.001", 0, 0, 10, false, true, false},
      {"", 5e-324, -10, 0, true, false, false},
      {"", Inf, -100000, 100000, true, false, false},
      {"", -Inf, -100000, 100000, false, true, false},
      {"", NaN, -100000, 100000, false, false, false},
  };
  for (const LimitCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Keys) + " " + std::to_string(C.Value));
    cDesim R(0, C.Value, C.Low, C.High, 6);
    // An empty key string keeps Value Loaded. Otherwise the register is cleared and the keys are
    // typed from Empty.
    if (*C.Keys != '\0') {
      R.Clear();
      for (const char* K = C.Keys; *K != '\0'; ++K)
        Press(R, *K);
    }
    EXPECT_EQ(R.IsOver(), C.Over);
    EXPECT_EQ(R.IsUnder(), C.Under);
    EXPECT_EQ(R.InRange(), C.InRange);
  }
}

TEST_F(Desim, NegativeZero) {
  // A Loaded -0 is a zero: the sign key only makes a minus pending.
  cDesim Product = Register();
  // IEEE multiplication of -1 by 0 gives -0.0, yet the register reports a zero without a sign bit
  // and shows "0".
  Product.Multiply(Register(-1), Register(0));
  EXPECT_EQ(Product.GetText(), "0");
  EXPECT_FALSE(std::signbit(Product.GetValue()));
  Product.Negate();
  EXPECT_EQ(Product.Sign(), -1);
  EXPECT_EQ(Product.GetText(), "0");
  EXPECT_TRUE(Product.IsLoaded());
  Product.AddDigit(4);
  EXPECT_EQ(Product.GetValue(), -4);

  // The value of a zero carries the pending minus, and only that.
  for (const char* Keys : {"~", "~0", "~0.", "~0.00", "~5<"}) {
    SCOPED_TRACE(Keys);
    const cDesim R = Typed(Keys);
    EXPECT_EQ(R.GetValue(), 0);
    EXPECT_TRUE(std::signbit(R.GetValue()));
    EXPECT_EQ(R.GetText().front(), '-');
  }
  // Two sign keys cancel each other out, so these zeros have no sign bit.
  for (const char* Keys : {"", "0", "0.", "~~", "~0~"}) {
    SCOPED_TRACE(Keys);
    EXPECT_FALSE(std::signbit(Typed(Keys).GetValue()));
  }
}

// This pairs a decimal separator with a thousands separator and the two texts expected for
// 1234567.5.
struct SeparatorCase {
  char Decimal;
  char Thousand;
  const char* Decimals; // 1234567.5, Loaded or typed
  const char* Point;    // 1234567 and the typed point
};

// The Loaded, Point and Decimals texts are grouped; the Whole state never is. Backspace on a
// Loaded number reads its text back whatever the grouping.
TEST_F(Desim, SeparatorsInTheTexts) {
  // Besides ASCII pairs, two of the cases use single bytes outside ASCII as separators. In every
  // case the Point text ends in '.', while the Decimals text uses the case's decimal separator.
  const SeparatorCase Cases[] = {
      {'.', ',', "1,234,567.5", "1,234,567."},
      {',', '.', "1.234.567,5", "1.234.567."},
      {'.', '\'', "1'234'567.5", "1'234'567."},
      {',', ' ', "1 234 567,5", "1 234 567."},
      {',', '\xA0',
       "1\xA0"
       "234\xA0"
       "567,5",
       "1\xA0"
       "234\xA0"
       "567."},
      {'\xB7', ',',
       "1,234,567\xB7"
       "5",
       "1,234,567."},
  };
  // On the Loaded register, the first backspace reads the grouped text back to exactly 1234567.5
  // with State 1. The second shows the grouped Point text, and the third shows the ungrouped whole
  // number. On the typed path, the whole number shows ungrouped until the point is typed.
  for (const SeparatorCase& C : Cases) {
    SCOPED_TRACE(std::string("'") + C.Decimal + "' '" + C.Thousand + "'");
    UseSeparators(C.Decimal, C.Thousand);
    cDesim R = Register(1234567.5);
    EXPECT_EQ(R.GetText(), C.Decimals);
    EXPECT_TRUE(R.Backspace());
    EXPECT_EQ(R.GetValue(), 1234567.5);
    EXPECT_EQ(R.State(), 1);
    EXPECT_EQ(R.GetText(), C.Decimals);
    EXPECT_TRUE(R.Backspace());
    EXPECT_EQ(R.GetText(), C.Point);
    EXPECT_TRUE(R.Backspace());
    EXPECT_EQ(R.GetText(), "1234567");

    cDesim T = Typed("1234567");
    EXPECT_EQ(T.GetText(), "1234567");
    T.DecimalPoint();
    EXPECT_EQ(T.GetText(), C.Point);
    T.AddDigit(5);
    EXPECT_EQ(T.GetText(), C.Decimals);
    EXPECT_EQ(T.GetValue(), 1234567.5);
  }
}

TEST_F(Desim, GeneralFormatTextsUseTheDecimalSeparator) {
  // With a maximum of -1 the text uses ',' for the decimal separator and has no grouping.
  // Backspace reads it back unchanged.
  UseSeparators(',', '.');
  EXPECT_EQ(Register(1234.5, -1).GetText(), "1234,5");
  cDesim R = Register(1234.5, -1);
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetText(), "1234,5");
  EXPECT_EQ(R.GetValue(), 1234.5);
}

// Whole numbers of any size lose exactly their last digit, whether typed or set.
TEST_F(Desim, BackspaceOnWholeNumbersBeyond32Bits) {
  // Each expected value is the double read from the exact digits without the last one, so 1e300
  // shortens to 1.0000000000000001e299. Several values lie past the 32-bit integer range and past
  // the 2^53 limit of exact whole doubles.
  const std::pair<double, double> Cases[] = {
      {21474836479.0, 2147483647.0},
      {21474836480.0, 2147483648.0},
      {-21474836489.0, -2147483648.0},
      {99999999999999.0, 9999999999999.0},
      {9007199254740992.0, 900719925474099.0},
      // Dividing by 10 rounds up to ...497 here.
      {45035996273704968.0, 4503599627370496.0},
      // Subtracting the last digit first gives no whole number here.
      {18014398509481992.0, 1801439850948199.0},
      {1e20, 1e19},
      {-1e20, -1e19},
      {1e300, 1.0000000000000001e299},
      {DBL_MAX, 1.7976931348623158e307},
      {-DBL_MAX, -1.7976931348623158e307},
  };
  for (const auto& [Value, Shortened] : Cases) {
    // The general-format text of the value labels a failure.
    SCOPED_TRACE(FormatDesim(-1, Value));
    cDesim R = Typed("1");
    // The register is typed first, so SetValue leaves it in state W, and the single backspace
    // removes one digit.
    R.SetValue(Value);
    EXPECT_TRUE(R.Backspace());
    EXPECT_EQ(R.GetValue(), Shortened);
    EXPECT_EQ(R.State(), W);
  }
  // Seventeen typed digits still land exactly on this double. After a backspace, the W text
  // switches to exponent form.
  cDesim R = Typed("45035996273704968");
  EXPECT_EQ(R.GetValue(), 45035996273704968.0);
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetValue(), 4503599627370496.0);
  EXPECT_EQ(R.GetText(), "4.5035996273705E15");
}

TEST_F(Desim, BackspaceOnALoadedWholeNumberKeepsEveryDigit) {
  // The first backspace only turns the Loaded number into its typed W form, keeping every digit
  // even past 2^53. The second removes the final 8.
  cDesim R = Register(12345678901234568.0);
  EXPECT_EQ(R.GetText(), "12,345,678,901,234,568");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetValue(), 12345678901234568.0);
  EXPECT_EQ(R.State(), W);
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetValue(), 1234567890123456.0);

  cDesim Max = Register(DBL_MAX);
  // DBL_MAX is unchanged by the first backspace, which only moves it to the typed form.
  EXPECT_TRUE(Max.Backspace());
  EXPECT_EQ(Max.GetValue(), DBL_MAX);
}

TEST_F(Desim, BackspaceOnDecimalsBeyond32Bits) {
  // Eight whole digits and six decimals give 14 significant digits. Each backspace must give back
  // the exact double nearest the shortened text.
  Play({
      Typing("many whole digits", {{'9', "9", 9, W},
                                   {'8', "98", 98, W},
                                   {'7', "987", 987, W},
                                   {'6', "9876", 9876, W},
                                   {'5', "98765", 98765, W},
                                   {'4', "987654", 987654, W},
                                   {'3', "9876543", 9876543, W},
                                   {'2', "98765432", 98765432, W},
                                   {'.', "98,765,432.", 98765432, P},
                                   {'1', "98,765,432.1", 98765432.1, 1},
                                   {'2', "98,765,432.12", 98765432.12, 2},
                                   {'3', "98,765,432.123", 98765432.123, 3},
                                   {'4', "98,765,432.1234", 98765432.1234, 4},
                                   {'5', "98,765,432.12345", 98765432.12345, 5},
                                   {'6', "98,765,432.123456", 98765432.123456, 6},
                                   {'<', "98,765,432.12345", 98765432.12345, 5},
                                   {'<', "98,765,432.1234", 98765432.1234, 4},
                                   {'<', "98,765,432.123", 98765432.123, 3}}),
  });

  // Past 2^53 the typed digits no longer make one exact whole number; the fraction still loses
  // exactly its last decimal.
  cDesim R = Typed("12345678901.125000");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetValue(), 12345678901.125);
  EXPECT_EQ(R.GetText(), "12,345,678,901.12500");

  // A huge number has no fraction, and scaling it by 10^k must not make it INF.
  cDesim H = Typed("1.50");
  // The typed "1.50" is in State 2, so the backspace drops one decimal place without changing the
  // value and leaves State 1. A further backspace from State 1 reaches Point.
  H.SetValue(1e305);
  EXPECT_TRUE(H.Backspace());
  EXPECT_EQ(H.GetValue(), 1e305);
  EXPECT_EQ(H.State(), 1);
  H.SetValue(-DBL_MAX);
  EXPECT_TRUE(H.Backspace());
  EXPECT_EQ(H.GetValue(), -DBL_MAX);
  EXPECT_EQ(H.State(), P);
}

// The oracle: what the user typed, shortened by its last character, read by from_chars. A
// zero goes with its minus.
std::string Shorten(std::string Typed) {
  // Here "-0" shortens straight to "", matching the register, which removes a zero together with
  // its minus. Any other text loses its last character, so "-5" gives "-" and "12." gives "12".
  // The caller never passes an empty text.
  if (Typed == "-0")
    return "";
  Typed.pop_back();
  return Typed;
}

double Read(const std::string& Text) {
  // Any leading minus is stripped and put back after parsing. A failed parse leaves V at 0, so ""
  // reads as 0 and "-" reads as -0.0.
  const std::size_t Skip = !Text.empty() && Text[0] == '-' ? 1 : 0;
  double V = 0;
  std::from_chars(Text.data() + Skip, Text.data() + Text.size(), V);
  return Skip != 0 ? -V : V;
}

std::string WithoutGrouping(std::string Text) {
  // The register groups its Point and Decimals texts with the fixture's ',' separator, while the
  // oracle text has none.
  std::erase(Text, ',');
  return Text;
}

// Up to 14 significant digits: each Backspace leaves exactly the text typed so far and the
// double nearest to it.
TEST_F(Desim, BackspaceRetracesTheTyping) {
  // A fixed seed makes every run use the same 3000 texts.
  std::mt19937 Random(20240611);
  std::uniform_int_distribution<int> Digit(0, 9);
  std::uniform_int_distribution<int> WholeCount(1, 8);
  // A draw of -1 means no point is typed and 0 means a trailing point, so the text has at most 8
  // whole digits and 6 decimals.
  std::uniform_int_distribution<int> DecimalCount(-1, 6);
  for (int N = 0; N < 3000; ++N) {
    std::string Text = Random() % 2 == 0 ? "-" : "";
    const int Whole = WholeCount(Random);
    // Only a single whole digit may be 0, since the register does not keep leading zeros. A minus
    // with a single 0 and no point gives "-0", which Shorten handles.
    Text += static_cast<char>('0' + (Whole == 1 ? Digit(Random) : 1 + Digit(Random) % 9));
    for (int I = 1; I < Whole; ++I)
      Text += static_cast<char>('0' + Digit(Random));
    const int Decimals = DecimalCount(Random);
    if (Decimals >= 0)
      Text += '.';
    for (int I = 0; I < Decimals; ++I)
      Text += static_cast<char>('0' + Digit(Random));

    std::string Keys = Text;
    // '~' is the sign key for Press. Typed before the digits, it stays pending until the first
    // non-zero digit.
    if (Keys[0] == '-')
      Keys[0] = '~';
    cDesim R = Typed(Keys);
    ASSERT_EQ(WithoutGrouping(R.GetText()), Text);
    // Each shortening must match exactly one successful backspace. Once the text is empty, a
    // further backspace must report that nothing was removed.
    while (!Text.empty()) {
      Text = Shorten(Text);
      SCOPED_TRACE(Text);
      ASSERT_TRUE(R.Backspace());
      ASSERT_EQ(WithoutGrouping(R.GetText()), Text);
      ASSERT_EQ(R.GetValue(), Read(Text));
    }
    ASSERT_FALSE(R.Backspace());
  }
}

// The exact decimal digits of a whole double, without the last one, read back.
double WithoutLastDigit(double Value) {
  // Fixed format with precision 0 writes every integer digit of the magnitude exactly, and DBL_MAX
  // needs 309 of them. from_chars reads all but the last digit, rounding to the nearest double,
  // and copysign restores the sign.
  char Buf[400];
  const auto End =
      std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::fixed, 0);
  double Mag = 0;
  std::from_chars(Buf, End.ptr - 1, Mag);
  return std::copysign(Mag, Value);
}

TEST_F(Desim, BackspaceDropsTheLastDigitOfAnyWholeDouble) {
  std::mt19937_64 Random(7);
  // The exponents run from 4 up to the top of the double range, so every value has at least two
  // digits. Each exponent gets 100 random values.
  for (int Exponent = 4; Exponent < 1024; ++Exponent) {
    for (int N = 0; N < 100; ++N) {
      // Shifting out 12 bits keeps 52 random bits, and scaling them by 2^-52 gives a mantissa in
      // [1, 2).
      const double Mantissa = 1 + static_cast<double>(Random() >> 12) * 0x1p-52;
      const double Value =
          std::trunc(std::ldexp(Random() % 2 == 0 ? Mantissa : -Mantissa, Exponent));
      cDesim R = Typed("1");
      R.SetValue(Value);
      ASSERT_TRUE(R.Backspace());
      ASSERT_EQ(R.GetValue(), WithoutLastDigit(Value)) << FormatDesim(-1, Value);
    }
  }
}

TEST_F(Desim, NotFiniteNumbers) {
  // Endless whole digits end in INF; Backspace then clears.
  cDesim R = Typed(std::string(400, '9'));
  EXPECT_EQ(R.GetValue(), Inf);
  EXPECT_EQ(R.GetText(), "INF");
  EXPECT_EQ(R.State(), W);
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetText(), "");
  EXPECT_EQ(R.State(), E);
  EXPECT_EQ(R.Sign(), 1);

  // The register reaches -Inf, yet its text is still "INF" without a minus, and clearing it also
  // resets the sign.
  R = Typed("~" + std::string(400, '9'));
  EXPECT_EQ(R.GetValue(), -Inf);
  EXPECT_EQ(R.GetText(), "INF");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetText(), "");
  EXPECT_EQ(R.Sign(), 1);

  // The point goes first; then the number goes as a whole.
  R = Typed(std::string(400, '9') + ".5");
  EXPECT_EQ(R.State(), 1);
  EXPECT_EQ(R.GetText(), "INF");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.State(), E);
  R = Typed(std::string(400, '9') + ".");
  EXPECT_EQ(R.GetText(), "INF.");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetText(), "INF");
  EXPECT_TRUE(R.Backspace());
  EXPECT_EQ(R.GetText(), "");

  cDesim Big = Register();
  // Overflow gives Inf and IsOver is true. A spin step leaves Inf unchanged, and Negate gives
  // -Inf, which counts as under.
  Big.Multiply(Register(1e308), Register(10));
  EXPECT_EQ(Big.GetText(), "INF");
  EXPECT_TRUE(Big.IsOver());
  Big.AddStep(-1);
  EXPECT_EQ(Big.GetValue(), Inf);
  Big.Negate();
  EXPECT_EQ(Big.GetValue(), -Inf);
  EXPECT_TRUE(Big.IsUnder());
  EXPECT_TRUE(Big.Backspace());
  EXPECT_EQ(Big.State(), E);
  EXPECT_EQ(Big.GetText(), "");

  cDesim Undefined = Register();
  // The result is NaN and not in range. Negate leaves it NaN with sign 1, a point appends to
  // "NAN", and two backspaces return it to Empty with a value of 0.
  Undefined.Multiply(Register(Inf), Register(0));
  EXPECT_EQ(Undefined.GetText(), "NAN");
  EXPECT_FALSE(Undefined.InRange());
  Undefined.Negate();
  EXPECT_TRUE(std::isnan(Undefined.GetValue()));
  EXPECT_EQ(Undefined.Sign(), 1);
  Undefined.DecimalPoint();
  EXPECT_EQ(Undefined.GetText(), "NAN.");
  EXPECT_TRUE(Undefined.Backspace());
  EXPECT_EQ(Undefined.GetText(), "NAN");
  EXPECT_TRUE(Undefined.Backspace());
  EXPECT_EQ(Undefined.GetText(), "");
  EXPECT_EQ(Undefined.GetValue(), 0);
}

TEST_F(Desim, DecimalsPastADoublesReach) {
  // Digits past the 308th decimal add nothing, and taking them back leaves the number.
  cDesim R = Typed("1." + std::string(330, '5'), 400);
  EXPECT_EQ(R.State(), 330);
  EXPECT_DOUBLE_EQ(R.GetValue(), 1 + 5.0 / 9);
  const double Before = R.GetValue();
  for (int K = 330; K > 300; --K) {
    ASSERT_TRUE(R.Backspace());
    ASSERT_EQ(R.State(), K - 1);
    ASSERT_TRUE(std::isfinite(R.GetValue()));
    ASSERT_NEAR(R.GetValue(), Before, 1e-15);
  }
}

} // namespace

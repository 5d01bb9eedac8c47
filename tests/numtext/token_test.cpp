/*
 * Checks IMax and IMin, and two token cutters. CutToken removes from the string the text before
 * the first delimiter character, together with that delimiter, and returns that text, or the
 * default when it is empty. CutIntToken cuts the same way but returns the token read as an
 * integer, in decimal or in hexadecimal after '$', or the default when it does not parse. Repeated
 * calls walk a delimited list until the string is empty.
 */
#include "numtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(NumtextIMaxIMin, PickTheLargerAndTheSmaller) {
  EXPECT_EQ(IMax(1, 2), 2);
  EXPECT_EQ(IMax(2, 1), 2);
  EXPECT_EQ(IMax(INT_MIN, INT_MAX), INT_MAX);
  EXPECT_EQ(IMin(1, 2), 1);
  EXPECT_EQ(IMin(2, 1), 1);
  EXPECT_EQ(IMin(INT_MIN, INT_MAX), INT_MIN);
  EXPECT_EQ(IMin(-3, -3), -3);
}

struct CutCase {
  const char* Text;
  const char* Delimiters;
  const char* Token;
  const char* Rest;
};

void PrintTo(const CutCase& C, std::ostream* Os) {
  *Os << '"' << C.Text << "\" by \"" << C.Delimiters << '"';
}

class NumtextCutToken : public ::testing::TestWithParam<CutCase> {};

TEST_P(NumtextCutToken, CutsAtTheFirstDelimiter) {
  std::string S = GetParam().Text;
  // An empty delimiter set takes the whole text, and spaces inside a token are kept.
  EXPECT_EQ(CutToken(S, GetParam().Delimiters, "def"), GetParam().Token);
  EXPECT_EQ(S, GetParam().Rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumtextCutToken,
    ::testing::Values(CutCase{"a;b,c", ",;", "a", "b,c"}, CutCase{"a,b;c", ";,", "a", "b;c"},
                      CutCase{"a;b,c", "", "a;b,c", ""}, CutCase{",5", ",", "def", "5"},
                      CutCase{"abc", ",", "abc", ""}, CutCase{"ab,", ",", "ab", ""},
                      CutCase{"", ",", "def", ""}, CutCase{" x ,y", ",", " x ", "y"}));

TEST(NumtextCutTokenList, WalksAList) {
  std::string S = "10,,30";
  EXPECT_EQ(CutToken(S, ",", "d"), "10");
  // The empty field between two commas gives the default.
  EXPECT_EQ(CutToken(S, ",", "d"), "d");
  EXPECT_EQ(CutToken(S, ",", "d"), "30");
  EXPECT_EQ(S, "");
  // Once the string is empty, each further call gives the default and leaves it empty.
  EXPECT_EQ(CutToken(S, ",", "d"), "d");
  EXPECT_EQ(S, "");
}

TEST(NumtextCutIntTokenList, WalksAList) {
  std::string S = "  10;$A;;x;-3";
  std::vector<int> Read;
  for (int I = 0; I < 6; ++I)
    Read.push_back(CutIntToken(S, ";", -7));
  EXPECT_EQ(Read, (std::vector<int>{10, 10, -7, -7, -3, -7}));
  EXPECT_EQ(S, "");
}

struct IntCase {
  const char* Token;
  int Expected;
};

void PrintTo(const IntCase& C, std::ostream* Os) {
  *Os << '"' << C.Token << '"';
}

class NumtextCutIntToken : public ::testing::TestWithParam<IntCase> {};

TEST_P(NumtextCutIntToken, ReadsTheWholeTokenAsInteger) {
  // ",next" is appended so that each case also checks that the token and its delimiter are
  // removed, whether or not the token parses.
  std::string S = std::string(GetParam().Token) + ",next";
  EXPECT_EQ(CutIntToken(S, ",", -77), GetParam().Expected);
  EXPECT_EQ(S, "next");
}

// Decimal tokens may start with spaces, but not with a tab or other blank, and may not end with
// one. The value must fit in int, with no exponent, hexadecimal prefix or point.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumtextCutIntToken,
    ::testing::Values(IntCase{"12", 12}, IntCase{"+5", 5}, IntCase{"-0", 0}, IntCase{" 7", 7},
                      IntCase{"   -7", -7}, IntCase{"00000000000012", 12},
                      IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN},
                      IntCase{"2147483648", -77}, IntCase{"-2147483649", -77},
                      IntCase{"99999999999999999999", -77}, IntCase{"12 ", -77},
                      IntCase{"\t7", -77},
                      IntCase{"\xA0"
                              "7",
                              -77},
                      IntCase{"", -77}, IntCase{" ", -77}, IntCase{"-", -77}, IntCase{"- 5", -77},
                      IntCase{"1e3", -77}, IntCase{"0x10", -77}, IntCase{"1.0", -77}));

// After '$' come one to eight hexadecimal digits of either case, and the 32 bits wrap into int, so
// "$FFFFFFFF" is -1. Nine digits fail even with leading zeros, and no sign is allowed.
INSTANTIATE_TEST_SUITE_P(Hexadecimal, NumtextCutIntToken,
                         ::testing::Values(IntCase{"$1f", 31}, IntCase{"$1F", 31},
                                           IntCase{" $a", 10}, IntCase{"$FFFFFFFF", -1},
                                           IntCase{"$ffffffff", -1}, IntCase{"$80000000", INT_MIN},
                                           IntCase{"$7FFFFFFF", INT_MAX}, IntCase{"$00000001", 1},
                                           IntCase{"$", -77}, IntCase{"$123456789", -77},
                                           IntCase{"$000000001", -77}, IntCase{"$g", -77},
                                           IntCase{"$1 ", -77}, IntCase{"-$1", -77},
                                           IntCase{"+$1", -77}, IntCase{"$-1", -77}));

} // namespace

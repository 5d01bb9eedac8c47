// A stored number text written under the other usual regional convention reads as that
// convention's number, where a display panel loads its stored value.

#include "numtext.h"
#include "separators.h"

#include <optional>

namespace {

struct ConventionCase {
  char Decimal, Thousand;
  const char* Text;
  int Decimals;
  std::optional<double> Value; // nothing: the text reads as it always did
};

std::ostream& operator<<(std::ostream& Out, const ConventionCase& C) {
  return Out << "'" << C.Decimal << "' '" << C.Thousand << "' " << C.Text << " (" << C.Decimals
             << ")";
}

using ConventionTest = SeparatorTestWithParam<ConventionCase>;

TEST_P(ConventionTest, OnlyATextInTheOtherConventionsExactShapeIsReadThatWay) {
  const ConventionCase& C = GetParam();
  UseSeparators(C.Decimal, C.Thousand);
  EXPECT_EQ(ValueInOtherConvention(C.Text, C.Decimals), C.Value);
}

constexpr char Nbsp = '\xA0';

INSTANTIATE_TEST_SUITE_P(
    Texts, ConventionTest,
    ::testing::Values(
        // Read under '.' and ',' (the C locale), written under ',' and '.' or a blank.
        ConventionCase{'.', ',', "0,090000", 6, 0.09}, ConventionCase{'.', ',', "5,00", 2, 5.0},
        ConventionCase{'.', ',', "1.234,50", 2, 1234.5},
        ConventionCase{'.', ',', "-4.344,500000", 6, -4344.5},
        ConventionCase{'.', ',', "1 234,5", 2, 1234.5},
        ConventionCase{'.', ',',
                       "1\xA0"
                       "234,5",
                       2, 1234.5},
        ConventionCase{'.', ',', "1.234", 0, 1234.0},
        // The current convention's own texts, and texts of neither, read as before.
        ConventionCase{'.', ',', "2.500000", 6, std::nullopt},
        ConventionCase{'.', ',', "1,234.50", 2, std::nullopt},
        ConventionCase{'.', ',', "1,234", 0, std::nullopt},
        ConventionCase{'.', ',', "-5", 0, std::nullopt},
        ConventionCase{'.', ',', "12,5x", 2, std::nullopt},
        ConventionCase{'.', ',', "1.23.4,5", 2, std::nullopt},
        ConventionCase{'.', ',', "0,090000", 0, std::nullopt},
        ConventionCase{'.', ',', "2,5", -1, std::nullopt},
        ConventionCase{'.', ',', "", 2, std::nullopt},
        // Read under ',' and '.', written under '.' and ',' or no grouping.
        ConventionCase{',', '.', "2.500000", 6, 2.5},
        ConventionCase{',', '.', "0.071439", 6, 0.071439},
        ConventionCase{',', '.', "100,000.000000", 6, 100000.0},
        ConventionCase{',', '.', "-100000.000000", 6, -100000.0},
        ConventionCase{',', '.', "1,234", 0, 1234.0},
        ConventionCase{',', '.', "2,500000", 6, std::nullopt},
        ConventionCase{',', '.', "1.234", 0, std::nullopt},
        ConventionCase{',', '.', "1.234", 3, 1.234},
        // Under ',' and a no-break space.
        ConventionCase{',', Nbsp, "1.5", 1, 1.5},
        ConventionCase{',', Nbsp,
                       "1\xA0"
                       "234,5",
                       1, std::nullopt}));

} // namespace

// FormatDesim read back by TextToFloatDef, for any double, any count of decimals and every pair
// of separators the regional settings can give. The input is the value's eight bytes, then a
// byte for the count of decimals and a byte for the separators.
//
// Property: the text reads back as the value rounded as the format rounds it, which an
// independent reference works out from the value's exact decimal expansion: half away from
// zero, to the count of decimals (18 at most significant digits) or to 15 significant digits
// in the general format. A value the format cannot show (INF, NAN) reads as the default, and a
// rounded value beyond the double range overflows as the reader's path says.

#include "fuzz_check.h"
#include "number_reading.h"
#include "numtext.h"
#include "separator_pairs.h"
#include "sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<TFormatSettings> Pairs;

// The exact decimal expansion of |V|: glibc prints every digit of a double exactly.
struct ExactDecimal {
  explicit ExactDecimal(double V) {
    static char Buf[1500];
    std::snprintf(Buf, sizeof Buf, "%.1100f", std::fabs(V));
    const std::string Text = Buf;
    Point = static_cast<long>(Text.find('.'));
    Digits = Text.substr(0, static_cast<std::size_t>(Point)) +
             Text.substr(static_cast<std::size_t>(Point) + 1);
  }

  // The decimal exponent of the leading digit; |V| is not zero.
  long LeadingExponent() const {
    return Point - 1 - static_cast<long>(Digits.find_first_not_of('0'));
  }

  // Rounded half away from zero to Decimals decimals (below 0: to tens, hundreds ...), as a
  // count of units of 10^-Decimals.
  std::string Units(long Decimals) const {
    const long Keep = Point + Decimals;
    std::string Kept = Keep > 0 ? Digits.substr(0, static_cast<std::size_t>(Keep)) : "0";
    const char Next = Keep >= 0 ? Digits[static_cast<std::size_t>(Keep)] : '0';
    if (Next >= '5') {
      std::size_t I = Kept.size();
      while (I > 0 && Kept[I - 1] == '9')
        Kept[--I] = '0';
      if (I == 0)
        Kept.insert(Kept.begin(), '1');
      else
        ++Kept[I - 1];
    }
    return Kept;
  }

  std::string Digits; // the whole part's digits, then 1100 decimals
  long Point;         // the count of whole digits
};

// The decimals the format keeps for V with Desim: 15 significant digits in the general format;
// Desim decimals (18 or less, else 2) in the number format, but no more than 18 significant
// digits.
long FormatDecimals(int Desim, double V, const ExactDecimal& Exact) {
  const int Decimals = Desim > 18 ? 2 : Desim;
  if (V == 0)
    return Desim < 0 ? 0 : Decimals;
  const long X = Exact.LeadingExponent();
  if (Desim < 0)
    return 14 - X;
  if (std::fabs(V) >= 1e18)
    return 17 - X;
  const long WholeDigits = std::fabs(V) < 1 ? 0 : X + 1;
  return std::min<long>(Decimals, 18 - WholeDigits);
}

// V as the format rounds it, read by the C library.
double Rounded(int Desim, double V) {
  const ExactDecimal Exact(V);
  const long Decimals = FormatDecimals(Desim, V, Exact);
  const std::string Text =
      (V < 0 ? "-" : "") + Exact.Units(Decimals) + "e" + std::to_string(-Decimals);
  return std::strtod(Text.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Pairs = RegionalSeparatorPairs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < sizeof(double) + 2)
    return 0;
  double V;
  std::memcpy(&V, Data, sizeof V);
  const int Desim = static_cast<int>(Data[sizeof V] % 26) - 4; // -4 to 21
  FormatSettings() = Pairs[Data[sizeof V + 1] % Pairs.size()];

  const std::string Text = FormatDesim(Desim, V);
  const Reading R = Read(Text);
  if (!std::isfinite(V)) {
    FUZZ_CHECK(R.Kind == Outcome::Default);
    return 0;
  }
  const double Expected = Rounded(Desim, V);
  if (std::isinf(Expected)) {
    FUZZ_CHECK(R.Kind ==
               (FormatSettings().DecimalSeparator == ',' ? Outcome::Default : Outcome::Overflow));
    return 0;
  }
  if (R.Kind != Outcome::Value || R.Value != Expected) {
    std::fprintf(stderr, "value %a, Desim %d, separators '%c' '%c': \"%s\" reads %a, not %a\n", V,
                 Desim, FormatSettings().DecimalSeparator, FormatSettings().ThousandSeparator,
                 Text.c_str(), R.Value, Expected);
    std::abort();
  }
  return 0;
}

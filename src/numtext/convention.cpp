// Stored number texts of the other usual regional convention.

#include "numtext.h"
#include "sysutils.h"

#include <charconv>
#include <span>
#include <string_view>

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

std::size_t DigitsFrom(std::string_view T, std::size_t I) {
  std::size_t N = 0;
  while (I + N < T.size() && IsDigit(T[I + N]))
    ++N;
  return N;
}

// The end of a whole part grouped in threes by Group from I (one to three digits not beginning
// with 0, then one or more groups), or 0 when there is none.
std::size_t GroupedEnd(std::string_view T, std::size_t I, char Group) {
  const std::size_t Lead = DigitsFrom(T, I);
  if (Group == '\0' || Lead < 1 || Lead > 3 || T[I] == '0')
    return 0;
  std::size_t End = I + Lead;
  std::size_t Groups = 0;
  while (End < T.size() && T[End] == Group && DigitsFrom(T, End + 1) == 3 &&
         DigitsFrom(T, End + 4) == 0) {
    End += 4;
    ++Groups;
  }
  return Groups > 0 ? End : 0;
}

// An optional '-', a whole part ungrouped or grouped in threes by Group ('\0': no grouping),
// then, when Decimals is above 0, Point and one or more digits; nothing else.
bool HasExactShape(std::string_view T, char Point, char Group, int Decimals) {
  const std::size_t Start = !T.empty() && T[0] == '-' ? 1 : 0;
  const std::size_t Plain = DigitsFrom(T, Start);
  for (const std::size_t WholeEnd : {Plain > 0 ? Start + Plain : 0, GroupedEnd(T, Start, Group)}) {
    if (WholeEnd == 0)
      continue;
    if (Decimals <= 0 && WholeEnd == T.size())
      return true;
    if (Decimals > 0 && WholeEnd < T.size() && T[WholeEnd] == Point) {
      const std::size_t Fraction = DigitsFrom(T, WholeEnd + 1);
      if (Fraction > 0 && WholeEnd + 1 + Fraction == T.size())
        return true;
    }
  }
  return false;
}

struct TConvention {
  char Point, Group;
};

} // namespace

std::optional<double> ValueInOtherConvention(const std::string& Text, int Decimals) {
  if (Decimals < 0)
    return std::nullopt;
  const TFormatSettings& Current = FormatSettings();
  if (HasExactShape(Text, Current.DecimalSeparator, Current.ThousandSeparator, Decimals))
    return std::nullopt;
  static const TConvention CommaPoint[] = {{',', '.'}, {',', ' '}, {',', '\xA0'}, {',', '\0'}};
  static const TConvention DotPoint[] = {{'.', ','}, {'.', '\0'}};
  for (const TConvention& Other : Current.DecimalSeparator == ','
                                      ? std::span<const TConvention>(DotPoint)
                                      : std::span<const TConvention>(CommaPoint)) {
    if (!HasExactShape(Text, Other.Point, Other.Group, Decimals))
      continue;
    std::string Plain;
    for (const char C : Text)
      if (C != Other.Group)
        Plain += C == Other.Point ? '.' : C;
    double Value = 0;
    const auto [End, Error] = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value);
    if (Error == std::errc() && End == Plain.data() + Plain.size())
      return Value;
    return std::nullopt;
  }
  return std::nullopt;
}

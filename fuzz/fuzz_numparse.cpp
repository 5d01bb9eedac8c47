// Reading number texts, for any text and every pair of separators the regional settings can
// give. The input is a byte that picks the separators, then the text.
//
// Properties:
// - every token CutIntToken cuts from a ","-delimited list agrees with a plain reference built
//   on strtoll and strtoul, and the rest of the list is what follows the delimiter;
// - a text of plain number form ([sign] digits [point digits] [exponent]) reads as strtod reads
//   it, or overflows as the reader's path says;
// - a text grouped with the thousand separator exactly as FormatDesim groups it reads as the
//   same text without the separators; any other text reads as it would if the thousand
//   separator were a character it does not hold.

#include "fuzz_check.h"
#include "number_reading.h"
#include "numtext.h"
#include "separator_pairs.h"
#include "sysutils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<TFormatSettings> Pairs;
// For each pair: a text grouped exactly as FormatDesim groups it.
std::vector<std::regex> Grouped;

std::string Escaped(char C) {
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "\\x%02x", static_cast<unsigned char>(C));
  return Buf;
}

// A 32-bit integer token: blanks, then [sign] decimal digits within range, or '$' and one to
// eight hexadecimal digits taken as the bit pattern.
bool ReferenceInt(const std::string& Token, int& Out) {
  static const std::regex Decimal("^ *[+-]?[0-9]+$");
  static const std::regex Hex("^ *\\$[0-9A-Fa-f]{1,8}$");
  if (std::regex_match(Token, Hex)) {
    Out = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::strtoul(Token.c_str() + Token.find('$') + 1, nullptr, 16)));
    return true;
  }
  if (!std::regex_match(Token, Decimal))
    return false;
  errno = 0;
  const long long V = std::strtoll(Token.c_str(), nullptr, 10);
  if (errno == ERANGE || V < INT_MIN || V > INT_MAX)
    return false;
  Out = static_cast<int>(V);
  return true;
}

void CheckIntTokens(const std::string& Text) {
  std::string Rest = Text;
  std::size_t Pos = 0;
  for (int Guard = 0; Guard <= static_cast<int>(Text.size()); ++Guard) {
    const std::size_t Comma = Text.find(',', Pos);
    const std::string Token =
        Text.substr(Pos, Comma == std::string::npos ? std::string::npos : Comma - Pos);
    int Expected = 0;
    const int Default = 77777;
    if (!ReferenceInt(Token, Expected))
      Expected = Default;
    FUZZ_CHECK(CutIntToken(Rest, ",", Default) == Expected);
    if (Comma == std::string::npos) {
      FUZZ_CHECK(Rest.empty());
      return;
    }
    Pos = Comma + 1;
    FUZZ_CHECK(Rest == Text.substr(Pos));
  }
}

void CheckPlainNumber(const std::string& Text) {
  const char Point = FormatSettings().DecimalSeparator;
  if (Point != '.' && Point != ',')
    return;
  static const std::regex WithDot("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$");
  static const std::regex WithComma("^[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?$");
  if (!std::regex_match(Text, Point == '.' ? WithDot : WithComma))
    return;
  std::string C = Text;
  std::replace(C.begin(), C.end(), ',', '.');
  const double Expected = std::strtod(C.c_str(), nullptr);
  const Reading R = Read(Text);
  if (std::isinf(Expected))
    FUZZ_CHECK(R.Kind == (Point == ',' ? Outcome::Default : Outcome::Overflow));
  else
    FUZZ_CHECK(R.Kind == Outcome::Value && R.Value == Expected);
}

void CheckGrouping(const std::string& Text, const std::regex& Grouped) {
  const TFormatSettings Settings = FormatSettings();
  const std::string Clean = CleanNumberText(Text);
  const Reading R = Read(Text);
  if (std::regex_match(Clean, Grouped) && Settings.ThousandSeparator != Settings.DecimalSeparator) {
    std::string Plain = Clean;
    std::erase(Plain, Settings.ThousandSeparator);
    FUZZ_CHECK(R == Read(Plain));
    FUZZ_CHECK(R.Kind == Outcome::Value);
    return;
  }
  int Absent = 1;
  while (Absent < 256 && Text.find(static_cast<char>(Absent)) != std::string::npos)
    ++Absent;
  if (Absent == 256)
    return;
  FormatSettings().ThousandSeparator = static_cast<char>(Absent);
  const Reading Elsewise = Read(Text);
  FormatSettings() = Settings;
  FUZZ_CHECK(R == Elsewise);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Pairs = RegionalSeparatorPairs();
  for (const TFormatSettings& P : Pairs)
    Grouped.emplace_back("^-?[1-9][0-9]{0,2}(" + Escaped(P.ThousandSeparator) + "[0-9]{3})+(" +
                         Escaped(P.DecimalSeparator) + "[0-9]+)?$");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1)
    return 0;
  const std::size_t Pair = Data[0] % Pairs.size();
  FormatSettings() = Pairs[Pair];
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  CheckIntTokens(Text);
  CheckPlainNumber(Text);
  CheckGrouping(Text, Grouped[Pair]);
  return 0;
}

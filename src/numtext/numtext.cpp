/*
 * Small integer helpers and token cutting: CutToken takes the leading token off a delimited string
 * in place, and CutIntToken passes that token to ReadInt32, giving Default when it is not a 32-bit
 * number.
 */
#include "numtext.h"

#include "sysutils.h"

#include <cstdint>
#include <string_view>
#include <utility>

int IMax(int A, int B) {
  return A >= B ? A : B;
}

int IMin(int A, int B) {
  return A <= B ? A : B;
}

std::string CutToken(std::string& S, const std::string& Delimiters, const std::string& Default) {
  std::string Token;
  const std::size_t Cut = Delimiters.empty() ? std::string::npos : S.find_first_of(Delimiters);
  if (Cut == std::string::npos) {
    Token = std::move(S);
    // A moved-from string is left in an unspecified state, so it is cleared explicitly.
    S.clear();
  } else {
    Token = S.substr(0, Cut);
    // Cut + 1 drops the delimiter too, so "a,b" leaves "b".
    S.erase(0, Cut + 1);
  }
  return Token.empty() ? Default : Token;
}

namespace {

// Leading spaces, then [sign] decimal digits within 32 bits, or '$' and one to eight hex
// digits taken as the 32-bit pattern. Nothing may follow.
bool ReadInt32(std::string_view T, int& Out) {
  std::size_t I = 0;
  while (I < T.size() && T[I] == ' ')
    ++I;
  if (I < T.size() && T[I] == '$') {
    const std::string_view Hex = T.substr(I + 1);
    if (Hex.empty() || Hex.size() > 8)
      return false;
    std::uint32_t Pattern = 0;
    for (const char C : Hex) {
      const int D = HexDigit(C);
      if (D < 0)
        return false;
      Pattern = Pattern << 4 | static_cast<std::uint32_t>(D);
    }
    // The bits are kept as they stand, so "$FFFFFFFF" gives -1.
    Out = static_cast<std::int32_t>(Pattern);
    return true;
  }
  bool Negative = false;
  if (I < T.size() && (T[I] == '+' || T[I] == '-'))
    Negative = T[I++] == '-';
  // A text of only blanks, or only a sign, is no number.
  if (I == T.size())
    return false;
  // A minus allows one more, so "-2147483648" reads but "2147483648" fails.
  const std::int64_t Limit = Negative ? 2147483648LL : 2147483647LL;
  std::int64_t Magnitude = 0;
  for (; I < T.size(); ++I) {
    if (T[I] < '0' || T[I] > '9')
      return false;
    Magnitude = Magnitude * 10 + (T[I] - '0');
    if (Magnitude > Limit)
      return false;
  }
  Out = static_cast<int>(Negative ? -Magnitude : Magnitude);
  return true;
}

} // namespace

int CutIntToken(std::string& S, const std::string& Delimiters, int Default) {
  const std::string Token = CutToken(S, Delimiters, "");
  int Value = 0;
  return ReadInt32(Token, Value) ? Value : Default;
}

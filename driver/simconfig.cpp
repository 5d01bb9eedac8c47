#include "simconfig.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "notice.h"

namespace zelkdrv {
namespace {

// from_chars rather than strtod: the host program may have switched to a locale with a decimal
// comma, and these values are written the same way everywhere.
std::optional<double> ParseDouble(std::string_view Text) {
  double Value = 0.0;
  const char* End = Text.data() + Text.size();
  auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  if (Ec != std::errc() || Ptr != End || !std::isfinite(Value))
    return std::nullopt;
  return Value;
}

// A decimal 32-bit signed number, or eight hexadecimal digits at most after "0x" taken as the
// 32-bit pattern (so 0xFFFFFFF0 is -16).
std::optional<int32_t> ParseRaw(std::string_view Text) {
  const char* End = Text.data() + Text.size();
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    uint32_t Bits = 0;
    auto [Ptr, Ec] = std::from_chars(Text.data() + 2, End, Bits, 16);
    if (Ec != std::errc() || Ptr != End)
      return std::nullopt;
    return static_cast<int32_t>(Bits);
  }
  int32_t Value = 0;
  auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  if (Ec != std::errc() || Ptr != End)
    return std::nullopt;
  return Value;
}

class Reader {
public:
  Reader(const EnvLookup& Env, Messages& Say) : FEnv(Env), FSay(Say) {}

  // The variable's text, or nothing when it is unset or empty.
  std::optional<std::string_view> Text(const char* Name) const {
    const char* Value = FEnv(Name);
    if (Value == nullptr || *Value == '\0')
      return std::nullopt;
    return std::string_view(Value);
  }

  template <typename T>
  void Reject(const char* Name, std::string_view Value, const char* Expected,
              const T& Default) const {
    std::ostringstream Line;
    Line << Name << "=\"" << Value << "\" is not " << Expected << "; using the default " << Default;
    FSay.Say(Line.str());
  }

private:
  const EnvLookup& FEnv;
  Messages& FSay;
};

} // namespace

SimConfig ReadSimConfig(const EnvLookup& Env, Messages& Say) {
  SimConfig Config;
  Reader R(Env, Say);

  if (auto Text = R.Text("ZELKDRV_NO_CARD")) {
    if (*Text == "1")
      Config.CardPresent = false;
    else if (*Text != "0")
      R.Reject("ZELKDRV_NO_CARD", *Text, "0 or 1", 0);
  }

  if (auto Text = R.Text("ZELKDRV_RATE")) {
    auto Value = ParseDouble(*Text);
    if (Value && *Value >= 0.0 && *Value <= MaxRate)
      Config.Rate = *Value;
    else
      R.Reject("ZELKDRV_RATE", *Text, "a number of counts per second from 0 to 10000000",
               Config.Rate);
  }

  if (auto Text = R.Text("ZELKDRV_START_RAW")) {
    if (auto Value = ParseRaw(*Text))
      Config.StartRaw = *Value;
    else
      R.Reject("ZELKDRV_START_RAW", *Text,
               "a count from -2147483648 to 2147483647 or from 0x0 to 0xFFFFFFFF", Config.StartRaw);
  }

  if (auto Text = R.Text("ZELKDRV_JUMP_EVERY")) {
    auto Value = ParseDouble(*Text);
    if (Value && (*Value == 0.0 || (*Value >= MinJumpEvery && *Value <= MaxJumpEvery)))
      Config.JumpEvery = *Value;
    else
      R.Reject("ZELKDRV_JUMP_EVERY", *Text, "0 or a number of seconds from 0.01 to 86400",
               Config.JumpEvery);
  }

  return Config;
}

} // namespace zelkdrv

/*
 * Checks ReadSimConfig, which builds a SimConfig from four ZELKDRV_ variables fetched through a
 * lookup callback and reports rejected values through a Messages sink. Each test fills an Env's
 * map, calls Read, compares the result field by field with the defaults or one expected change,
 * and inspects the captured error text. The cases fix which texts each variable accepts and that
 * unset and empty both keep the defaults silently. They also fix that each bad value gives one
 * line naming the variable, quoting the value and stating the default kept.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "notice.h"
#include "simconfig.h"

namespace {

using zelkdrv::SimConfig;

// A fresh Env per case keeps variables and error text from leaking between cases; Vars stands in
// for the process environment.
struct Env {
  std::map<std::string, std::string> Vars;
  std::ostringstream Err;
  // Messages writes into Err and is given a clock fixed at zero nanoseconds.
  zelkdrv::Messages Say{Err, [] { return std::chrono::nanoseconds{}; }};

  SimConfig Read() {
    return zelkdrv::ReadSimConfig(
        [this](const char* Name) -> const char* {
          // A missing name gives nullptr, distinct from a name mapped to "", so both the unset and
          // the empty paths are exercised; the pointer stays valid because Vars is not changed
          // during Read.
          auto It = Vars.find(Name);
          return It == Vars.end() ? nullptr : It->second.c_str();
        },
        Say);
  }
};

// Exact equality on the doubles holds because each expected value is the same decimal literal as
// the text being parsed.
bool SameConfig(const SimConfig& A, const SimConfig& B) {
  return A.CardPresent == B.CardPresent && A.Rate == B.Rate && A.StartRaw == B.StartRaw &&
         A.JumpEvery == B.JumpEvery;
}

TEST(SimConfigTest, UnsetOrEmptyVariablesKeepTheDefaults) {
  Env Unset;
  const SimConfig Defaults = Unset.Read();
  EXPECT_TRUE(Defaults.CardPresent);
  EXPECT_EQ(Defaults.Rate, 250.0);
  EXPECT_EQ(Defaults.StartRaw, 0);
  EXPECT_EQ(Defaults.JumpEvery, 0.0);
  EXPECT_EQ(Unset.Err.str(), "");

  Env Empty;
  Empty.Vars = {{"ZELKDRV_NO_CARD", ""},
                {"ZELKDRV_RATE", ""},
                {"ZELKDRV_START_RAW", ""},
                {"ZELKDRV_JUMP_EVERY", ""}};
  EXPECT_TRUE(SameConfig(Empty.Read(), Defaults));
  EXPECT_EQ(Empty.Err.str(), "");
}

struct GoodCase {
  const char* Name;
  const char* Value;
  SimConfig Expected;
};

// A captureless lambda converts to this function pointer, so each expected config is the default
// with one field changed.
SimConfig With(void (*Change)(SimConfig&)) {
  SimConfig C;
  Change(C);
  return C;
}

// Hex is taken as a 32-bit two's-complement pattern: 0xFFFFFFF0 is 4294967280, less 2^32 gives
// -16. A "0" for ZELKDRV_NO_CARD or ZELKDRV_JUMP_EVERY equals the defaults.
TEST(SimConfigTest, GoodValuesAreTaken) {
  const GoodCase Cases[] = {
      {"ZELKDRV_NO_CARD", "1", With([](SimConfig& C) { C.CardPresent = false; })},
      {"ZELKDRV_NO_CARD", "0", SimConfig{}},
      {"ZELKDRV_RATE", "1000", With([](SimConfig& C) { C.Rate = 1000.0; })},
      {"ZELKDRV_RATE", "0", With([](SimConfig& C) { C.Rate = 0.0; })},
      {"ZELKDRV_RATE", "12.5", With([](SimConfig& C) { C.Rate = 12.5; })},
      {"ZELKDRV_RATE", "10000000", With([](SimConfig& C) { C.Rate = 1e7; })},
      {"ZELKDRV_START_RAW", "2147483547", With([](SimConfig& C) { C.StartRaw = 2147483547; })},
      {"ZELKDRV_START_RAW", "-2147483648", With([](SimConfig& C) { C.StartRaw = INT32_MIN; })},
      {"ZELKDRV_START_RAW", "0xFFFFFFF0", With([](SimConfig& C) { C.StartRaw = -16; })},
      {"ZELKDRV_START_RAW", "0x7fffffff", With([](SimConfig& C) { C.StartRaw = INT32_MAX; })},
      {"ZELKDRV_JUMP_EVERY", "2.5", With([](SimConfig& C) { C.JumpEvery = 2.5; })},
      {"ZELKDRV_JUMP_EVERY", "0.01", With([](SimConfig& C) { C.JumpEvery = 0.01; })},
      {"ZELKDRV_JUMP_EVERY", "86400", With([](SimConfig& C) { C.JumpEvery = 86400.0; })},
      {"ZELKDRV_JUMP_EVERY", "0", SimConfig{}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Name << "=" << C.Value);
    Env E;
    E.Vars[C.Name] = C.Value;
    const SimConfig Got = E.Read();
    EXPECT_TRUE(SameConfig(Got, C.Expected));
    EXPECT_EQ(E.Err.str(), "");
  }
}

struct BadCase {
  const char* Name;
  const char* Value;
  const char* Default;
};

// Rejected texts include surrounding space, a comma decimal, nan and inf, a rate outside 0 to 1e7,
// a jump interval outside 0.01 to 86400 other than 0, values past the int32 range, a bare or
// signed 0x, and fractions for the raw start.
TEST(SimConfigTest, ABadValueKeepsTheDefaultAndSaysSoOnOneLine) {
  const BadCase Cases[] = {
      {"ZELKDRV_NO_CARD", "yes", "0"},
      {"ZELKDRV_NO_CARD", "2", "0"},
      {"ZELKDRV_NO_CARD", " 1", "0"},
      {"ZELKDRV_RATE", "fast", "250"},
      {"ZELKDRV_RATE", "-1", "250"},
      {"ZELKDRV_RATE", "1e8", "250"},
      {"ZELKDRV_RATE", "nan", "250"},
      {"ZELKDRV_RATE", "inf", "250"},
      {"ZELKDRV_RATE", "1,5", "250"},
      {"ZELKDRV_RATE", "300 ", "250"},
      {"ZELKDRV_START_RAW", "2147483648", "0"},
      {"ZELKDRV_START_RAW", "-2147483649", "0"},
      {"ZELKDRV_START_RAW", "0x100000000", "0"},
      {"ZELKDRV_START_RAW", "0x", "0"},
      {"ZELKDRV_START_RAW", "-0x10", "0"},
      {"ZELKDRV_START_RAW", "12.5", "0"},
      {"ZELKDRV_JUMP_EVERY", "-1", "0"},
      {"ZELKDRV_JUMP_EVERY", "0.001", "0"},
      {"ZELKDRV_JUMP_EVERY", "86401", "0"},
      {"ZELKDRV_JUMP_EVERY", "often", "0"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Name << "=" << C.Value);
    Env E;
    E.Vars[C.Name] = C.Value;
    EXPECT_TRUE(SameConfig(E.Read(), SimConfig{}));
    const std::string Line = E.Err.str();
    EXPECT_NE(Line.find(C.Name), std::string::npos) << Line;
    EXPECT_NE(Line.find(std::string("\"") + C.Value + "\""), std::string::npos) << Line;
    EXPECT_NE(Line.find(std::string("default ") + C.Default + "\n"), std::string::npos) << Line;
    // The only newline is the final character, so the report is exactly one terminated line.
    EXPECT_EQ(Line.find('\n'), Line.size() - 1) << "one line: " << Line;
  }
}

// One rejected variable does not stop the others: two bad values give two lines, while "1" and
// "-16" are still applied.
TEST(SimConfigTest, EachBadValueIsReportedAndTheGoodOnesStillTaken) {
  Env E;
  E.Vars = {{"ZELKDRV_NO_CARD", "1"},
            {"ZELKDRV_RATE", "slow"},
            {"ZELKDRV_START_RAW", "-16"},
            {"ZELKDRV_JUMP_EVERY", "never"}};
  const SimConfig Got = E.Read();
  EXPECT_FALSE(Got.CardPresent);
  EXPECT_EQ(Got.Rate, 250.0);
  EXPECT_EQ(Got.StartRaw, -16);
  EXPECT_EQ(Got.JumpEvery, 0.0);
  const std::string Out = E.Err.str();
  EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), 2) << Out;
  EXPECT_NE(Out.find("ZELKDRV_RATE"), std::string::npos);
  EXPECT_NE(Out.find("ZELKDRV_JUMP_EVERY"), std::string::npos);
}

} // namespace

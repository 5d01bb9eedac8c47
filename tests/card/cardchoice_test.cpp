// Which card the driver takes: ZELKDRV_DEVICE, the configuration file, or what is present; and
// the one line on stderr that says which card it drives, or why there is none.

#include <algorithm>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "sysfs_tree.h"

namespace {

using zelkdrv::Driver;

class CardChoiceTest : public SysfsTreeTest {
protected:
  // Creates a driver and answers the count it reads as its raw count: which device it drives
  // (each device here has a count of its own), -1 for the simulated card, or "none".
  std::string Driven() {
    Driver D(Env());
    D.CreateDriver(0);
    if (D.IsCardOK() == 0)
      return "none";
    return std::to_string(D.ReadCounterPhysValue(1));
  }

  void Devices(int N) {
    for (int I = 0; I < N; ++I) {
      AddDevice("counter" + std::to_string(I));
      Count(100 + I, "counter" + std::to_string(I));
    }
  }

  void ConfigFile(const std::string& Folder, const std::string& Text) {
    fs::create_directories(Folder + "/zelkdrv");
    std::ofstream(Folder + "/zelkdrv/zelkdrv.conf") << Text;
  }
};

TEST_F(CardChoiceTest, NothingConfiguredTakesTheOneDevicePresentElseTheSimulatedCard) {
  Vars["ZELKDRV_START_RAW"] = "-1";
  Vars["ZELKDRV_RATE"] = "0";
  EXPECT_EQ(Driven(), "-1");
  EXPECT_EQ(Said("zelkdrv: card: the simulated card (no counter device present)"), 1) << Err.str();

  // The simulated card's variables do not concern a device.
  Devices(1);
  Vars["ZELKDRV_NO_CARD"] = "1";
  Err.str("");
  EXPECT_EQ(Driven(), "100");
  EXPECT_EQ(Said("zelkdrv: card: " + Dir +
                 "/bus/counter/devices/counter0 (\"interrupt-counter\"), driver interrupt-cnt"
                 ", count0 as counter 1 (32 bits, as interrupt-cnt counts), no count1 (counter "
                 "2 reads 0)"),
            1)
      << Err.str();
  EXPECT_EQ(Said("the only counter device present"), 1) << Err.str();
}

TEST_F(CardChoiceTest, TwoDevicesAndNothingConfiguredIsNoCardThatSaysHowToChoose) {
  Devices(2);
  EXPECT_EQ(Driven(), "none");
  EXPECT_EQ(Said("zelkdrv: no card: 2 counter devices present (counter0, counter1); choose one "
                 "with ZELKDRV_DEVICE=counterN or a line device = counterN in " +
                 Dir + "/config/zelkdrv/zelkdrv.conf"),
            1)
      << Err.str();
}

// Without an absolute folder for any configuration file the message names the usual one.
TEST_F(CardChoiceTest, TwoDevicesWithoutAConfigurationFolderStillSayHowToChoose) {
  Devices(2);
  const struct {
    const char *Home, *ConfigHome, *ConfigDirs;
  } Cases[] = {{nullptr, nullptr, "etc/xdg"},
               {"home", nullptr, "a:b"},
               {nullptr, "config", ":"},
               {"", "", "relative"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.ConfigDirs);
    Err.str("");
    Vars.erase("HOME");
    Vars.erase("XDG_CONFIG_HOME");
    if (C.Home)
      Vars["HOME"] = C.Home;
    if (C.ConfigHome)
      Vars["XDG_CONFIG_HOME"] = C.ConfigHome;
    Vars["XDG_CONFIG_DIRS"] = C.ConfigDirs;
    EXPECT_EQ(Driven(), "none");
    EXPECT_EQ(Said("zelkdrv: no card: 2 counter devices present (counter0, counter1); choose one "
                   "with ZELKDRV_DEVICE=counterN or a line device = counterN in "
                   "~/.config/zelkdrv/zelkdrv.conf"),
              1)
        << Err.str();
  }
}

TEST_F(CardChoiceTest, TheVariableNamesTheCard) {
  Devices(3);
  AddDevice("counter12");
  Count(112, "counter12");
  Vars["ZELKDRV_START_RAW"] = "-1";
  Vars["ZELKDRV_RATE"] = "0";
  const struct {
    std::string Value, Driven, Says;
  } Cases[] = {
      {"counter1", "101", "; chosen by ZELKDRV_DEVICE"},
      {"counter12", "112", "; chosen by ZELKDRV_DEVICE"},
      {Device("counter2"), "102", Device("counter2") + " (\"interrupt-counter\"), driver"},
      {"sim", "-1", "card: the simulated card (chosen by ZELKDRV_DEVICE)"},
      {"counter7", "none",
       "no card: counter7, chosen by ZELKDRV_DEVICE, cannot be read: " + Dir +
           "/bus/counter/devices/counter7/count0/count: No such file or directory"},
      {"counter", "none", "which is not sim, counterN or the absolute path"},
      {"counter1/..", "none", "which is not sim, counterN or the absolute path"},
      {"../counter1", "none", "which is not sim, counterN or the absolute path"},
      {"SIM", "none", "ZELKDRV_DEVICE gives \"SIM\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    Err.str("");
    Vars["ZELKDRV_DEVICE"] = C.Value;
    EXPECT_EQ(Driven(), C.Driven);
    EXPECT_EQ(Said(C.Says), 1) << Err.str();
    EXPECT_EQ(Said("zelkdrv: "), 1) << "one line: " << Err.str();
  }
}

TEST_F(CardChoiceTest, TheConfigurationFileChoosesAndTheVariableWins) {
  Devices(3);
  ConfigFile(Dir + "/xdg", "device = counter2\n");
  EXPECT_EQ(Driven(), "102");
  EXPECT_EQ(Said("chosen by " + Dir + "/xdg/zelkdrv/zelkdrv.conf:1"), 1) << Err.str();

  // The user's own file comes before the system's; comments, blanks and CR are read past.
  ConfigFile(Dir + "/config", "# the encoder on the left axis\r\n\n  device=counter1  \r\n");
  EXPECT_EQ(Driven(), "101");
  EXPECT_EQ(Said("chosen by " + Dir + "/config/zelkdrv/zelkdrv.conf:3"), 1) << Err.str();

  Vars["ZELKDRV_DEVICE"] = "counter0";
  EXPECT_EQ(Driven(), "100");

  // Without XDG_CONFIG_HOME the user's file is in ~/.config.
  Vars.erase("ZELKDRV_DEVICE");
  Vars.erase("XDG_CONFIG_HOME");
  Vars["HOME"] = Dir + "/home";
  ConfigFile(Dir + "/home/.config", "speed = 5\ndevice = counter0\n");
  Err.str("");
  EXPECT_EQ(Driven(), "100");
  EXPECT_EQ(Said(Dir + "/home/.config/zelkdrv/zelkdrv.conf:1: ignoring \"speed = 5\""), 1)
      << Err.str();
}

// The width of a count without a usable ceiling: the variable, else the configuration file's
// line, which belongs to the file's device (or the one present), not to one the variable names;
// either wins over the width the driver is known to count in. A width that is none is no card.
TEST_F(CardChoiceTest, TheWidthIsSetByTheVariableElseByTheFile) {
  Devices(2);
  const std::string File = Dir + "/config/zelkdrv/zelkdrv.conf";
  const struct {
    const char* Device; // ZELKDRV_DEVICE, or none
    const char* Bits;   // ZELKDRV_COUNT_BITS, or none
    const char* Config; // the configuration file's lines, or none
    std::string Says;
  } Cases[] = {
      {"counter1", nullptr, nullptr, "(32 bits, as interrupt-cnt counts)"},
      {"counter1", "16", nullptr, "(16 bits, as ZELKDRV_COUNT_BITS sets)"},
      {nullptr, nullptr, "device = counter1\nbits = 24\n", "(24 bits, as " + File + ":2 sets)"},
      {nullptr, "12", "device = counter1\nbits = 24\n", "(12 bits, as ZELKDRV_COUNT_BITS sets)"},
      {"counter1", nullptr, "device = counter0\nbits = 24\n", "(32 bits, as interrupt-cnt"},
      {"counter1", "64", nullptr, "(64 bits, as ZELKDRV_COUNT_BITS sets)"},
      {"counter1", "0", nullptr,
       "no card: ZELKDRV_COUNT_BITS gives \"0\", which is not a number of bits from 1 to 64"},
      {"counter1", "65", nullptr, "which is not a number of bits from 1 to 64"},
      {"counter1", "16 bits", nullptr, "which is not a number of bits from 1 to 64"},
      {nullptr, nullptr, "device = counter1\nbits =\n",
       "no card: " + File + ":2 gives \"\", which is not a number of bits from 1 to 64"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message()
                 << (C.Device ? C.Device : "-") << " " << (C.Bits ? C.Bits : "-") << " "
                 << (C.Config ? C.Config : "-"));
    Err.str("");
    Vars.erase("ZELKDRV_DEVICE");
    Vars.erase("ZELKDRV_COUNT_BITS");
    fs::remove_all(Dir + "/config");
    if (C.Device)
      Vars["ZELKDRV_DEVICE"] = C.Device;
    if (C.Bits)
      Vars["ZELKDRV_COUNT_BITS"] = C.Bits;
    if (C.Config)
      ConfigFile(Dir + "/config", C.Config);
    Driven();
    EXPECT_EQ(Said(C.Says), 1) << Err.str();
  }
}

// After a device's name, ":countM" or ":countM,countK" names its counts; anything else there is
// no card, as the simulated card with counts is.
TEST_F(CardChoiceTest, CountsNamedWronglyAreNoCard) {
  Devices(1);
  for (const char* Value : {"counter0:count", "counter0:count3,", "counter0:count1,count2,count3",
                            "counter0:countx", "counter0:Count1", "sim:count0", "counter0:"}) {
    SCOPED_TRACE(Value);
    Err.str("");
    Vars["ZELKDRV_DEVICE"] = Value;
    EXPECT_EQ(Driven(), "none");
    EXPECT_EQ(
        Said("ZELKDRV_DEVICE gives \"" + std::string(Value) + "\", which is not sim, counterN"), 1)
        << Err.str();
  }
}

// One count as counters 1 and 2 would have both fight over its enable, each taking the other
// for something else: no card, and the message names the count.
TEST_F(CardChoiceTest, ACountNamedTwiceIsNoCardThatNamesIt) {
  Devices(1);
  const std::string File = Dir + "/config/zelkdrv/zelkdrv.conf";
  const struct {
    std::string Variable; // ZELKDRV_DEVICE, or the configuration file's device where empty
    std::string Device;
    std::string Source;
    const char* Count;
  } Cases[] = {
      {"counter0:count1,count1", "", "ZELKDRV_DEVICE", "count1"},
      {Device() + ":count0,count0", "", "ZELKDRV_DEVICE", "count0"},
      {"", "counter0:count12,count12", File + ":1", "count12"},
  };
  for (const auto& C : Cases) {
    const std::string Value = C.Variable.empty() ? C.Device : C.Variable;
    SCOPED_TRACE(Value);
    Err.str("");
    Vars.erase("ZELKDRV_DEVICE");
    fs::remove_all(Dir + "/config");
    if (C.Variable.empty())
      ConfigFile(Dir + "/config", "device = " + C.Device + "\n");
    else
      Vars["ZELKDRV_DEVICE"] = C.Variable;
    EXPECT_EQ(Driven(), "none");
    EXPECT_EQ(Said("zelkdrv: no card: " + C.Source + " gives \"" + Value + "\", which names " +
                   C.Count + " twice: counters 1 and 2 must be two counts of the device"),
              1)
        << Err.str();
  }
}

// A file of many lines that are no setting: the first, its control characters shown escaped, and
// how many more.
TEST_F(CardChoiceTest, ManyBadLinesInTheConfigurationFileAreSaidInOneLine) {
  Devices(2);
  std::string Text = "# the left axis\n";
  for (int I = 0; I < 5000; ++I)
    Text += "\x1b[7m\a" + std::to_string(I % 10) + "\n";
  ConfigFile(Dir + "/config", Text + "device = counter1\n");
  EXPECT_EQ(Driven(), "101");
  EXPECT_EQ(Said("ignoring"), 1) << Err.str().substr(0, 1000);
  EXPECT_EQ(Said(Dir + "/config/zelkdrv/zelkdrv.conf:2: ignoring \"\\x1b[7m\\x070\" and "
                       "4999 more lines; the settings are device = sim, counterN[:countM[,countK]] "
                       "or a folder, and bits = N"),
            1)
      << Err.str().substr(0, 1000);
  EXPECT_EQ(Err.str().find_first_of("\x1b\a"), std::string::npos);
}

struct ConfigCase {
  const char* Name;
  // Puts the user's configuration file at the path given.
  void (*Make)(const std::string& Path);
  const char* Driven;
  const char* Says; // after the file's path
};

void PrintTo(const ConfigCase& C, std::ostream* Os) {
  *Os << C.Name;
}

class ConfigFileTest : public CardChoiceTest, public ::testing::WithParamInterface<ConfigCase> {};

// Whatever is at the configuration file's place, CreateDriver returns: anything but a regular
// file of at most 64 KiB, or a device line without a value, is no card and says why.
TEST_P(ConfigFileTest, AnythingButASmallFileIsNoCardAndSaysWhy) {
  const ConfigCase& C = GetParam();
  Devices(1);
  fs::create_directories(Dir + "/config/zelkdrv");
  const std::string Path = Dir + "/config/zelkdrv/zelkdrv.conf";
  C.Make(Path);
  EXPECT_EQ(Driven(), C.Driven);
  EXPECT_EQ(Said(Path + C.Says), 1) << Err.str();
}

constexpr std::size_t Limit = 64 * 1024;

// Comment lines up to Size bytes in all, the last line naming counter0.
void Filled(const std::string& Path, std::size_t Size) {
  const std::string Last = "device = counter0\n";
  std::string Text;
  while (Text.size() + Last.size() < Size)
    Text +=
        std::string(std::min<std::size_t>(60, Size - Last.size() - Text.size() - 1), '#') + "\n";
  std::ofstream(Path) << Text << Last;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTest,
    ::testing::Values(
        ConfigCase{"AtTheLimit", [](const std::string& P) { Filled(P, Limit); }, "100", ":"},
        ConfigCase{"OverTheLimit", [](const std::string& P) { Filled(P, Limit + 1); }, "none",
                   ": larger than 64 KiB"},
        ConfigCase{"EmptyValue", [](const std::string& P) { std::ofstream(P) << "device =\n"; },
                   "none", ":1 gives no device"},
        ConfigCase{"Folder", [](const std::string& P) { fs::create_directory(P); }, "none",
                   ": not a regular file"},
        ConfigCase{"Pipe", [](const std::string& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0644), 0); },
                   "none", ": not a regular file"},
        ConfigCase{"LinkToDevZero",
                   [](const std::string& P) { fs::create_symlink("/dev/zero", P); }, "none",
                   ": not a regular file"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CardChoiceTest, ASecondCreateRetriesOnlyWhileThereIsNoCard) {
  Vars["ZELKDRV_DEVICE"] = "counter0";
  Driver D(Env());
  D.CreateDriver(0);
  EXPECT_EQ(D.IsCardOK(), 0);

  // The technician plugs the card in and clicks Create Driver.
  Devices(1);
  D.CreateDriver(0);
  EXPECT_NE(D.IsCardOK(), 0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 100);
  Err.str("");
  Vars["ZELKDRV_DEVICE"] = "sim";
  D.CreateDriver(0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 100);
  EXPECT_EQ(Err.str(), "");
}

} // namespace

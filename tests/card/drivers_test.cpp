// The card library on the counter device of every kernel counter driver of Linux 6.1 and 6.12
// (docs/counter-drivers.md), each a tree written as that driver lays out its files, through the
// twelve functions. Where a driver answers a read or a write with an error, the test's file
// access answers the same in its place.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "files.h"
#include "sysfs_tree.h"

namespace {

using zelkdrv::Driver;

// A count's attribute file beside count and name: its mode and the value it starts with.
struct CountAttr {
  const char* File;
  unsigned Mode;
  const char* Value;
};

// What a driver answers a read (Write false) or a write of Text to File, a count's attribute
// which holds Holds (told for a write only): 0, or the errno it fails with.
using Refusal = int (*)(std::string_view File, bool Write, std::string_view Text,
                        std::string_view Holds);

struct DriverRow {
  const char* Name;
  // The device the counter device belongs to: its folder below devices/, its bus and driver,
  // and where the device tree describes it, its node's path and its parent node's compatible.
  const char* Parent;
  const char* Bus;
  const char* Driver;
  const char* Node;
  std::string_view Compatible;
  // The counter device's name attribute.
  const char* Label;
  std::vector<const char*> CountNames; // one for each count
  unsigned CountMode;
  const char* Function;
  std::vector<CountAttr> Files;
  // How the count wraps: in Bits, shown sign-extended where Signed.
  int Bits;
  bool Signed;
  // How the card's message shows counter 1's width.
  const char* Shown;
  Refusal Refuses;
  // Settings of its own: variables, and lines of the configuration file.
  std::map<std::string, std::string> Vars;
  const char* Config;
};

void PrintTo(const DriverRow& R, std::ostream* Os) {
  *Os << R.Name;
}

int Accepts(std::string_view, bool, std::string_view, std::string_view) {
  return 0;
}

// Enabling an enabled count: stm32-lptimer-cnt takes it for another user's timer, and
// rz-mtu3-cnt of 6.12 as released requests its channel again, which it already holds.
int RefusesOneOverOne(std::string_view File, bool Write, std::string_view Text,
                      std::string_view Holds) {
  return Write && File == "enable" && Text.substr(0, 1) == "1" && Holds.substr(0, 1) == "1" ? EBUSY
                                                                                            : 0;
}

const DriverRow Rows[] = {
    {"Quad8",
     "isa/104-quad-8.0",
     "isa",
     "104-quad-8",
     nullptr,
     "",
     "104-quad-8.0",
     {"Channel 1 Count", "Channel 2 Count", "Channel 3 Count", "Channel 4 Count", "Channel 5 Count",
      "Channel 6 Count", "Channel 7 Count", "Channel 8 Count"},
     0644,
     "pulse-direction",
     {{"ceiling", 0644, "16777215"},
      {"floor", 0444, "0"},
      {"count_mode", 0644, "normal"},
      {"direction", 0444, "forward"},
      {"enable", 0644, "0"},
      {"error_noise", 0444, "No excessive noise is present at the count inputs"},
      {"preset", 0644, "0"},
      {"preset_enable", 0644, "1"}},
     24,
     false,
     "ceiling 16777215",
     Accepts,
     {},
     nullptr},
    {"FtmQuaddec",
     "platform/soc/29d0000.timer",
     "platform",
     "ftm-quaddec",
     nullptr,
     "",
     "29d0000.timer",
     {"Channel 1 Count"},
     0644,
     "quadrature x4",
     {{"prescaler", 0644, "1"}},
     16,
     false,
     "16 bits, as ftm-quaddec counts",
     Accepts,
     {},
     nullptr},
    {"IntelQep",
     "pci0000:00/0000:00:18.4",
     "pci",
     "intel-qep",
     nullptr,
     "",
     "0000:00:18.4",
     {"Channel 1 Count"},
     0444,
     "quadrature x4",
     {{"enable", 0644, "0"},
      {"ceiling", 0644, "4294967295"},
      {"preset_enable", 0644, "1"},
      {"spike_filter_ns", 0644, "0"}},
     32,
     false,
     "ceiling 4294967295",
     Accepts,
     {},
     nullptr},
    {"InterruptCnt",
     "platform/PRP0001:00",
     "platform",
     "interrupt-cnt",
     nullptr,
     "",
     "PRP0001:00",
     {"Channel 0 Count"},
     0644,
     "increase",
     {{"enable", 0644, "0"}},
     32,
     true,
     "32 bits, as interrupt-cnt counts",
     Accepts,
     {},
     nullptr},
    {"MicrochipTcb16",
     "platform/ahb/ahb:apb/fffac000.timer/fffac000.timer:counter@0",
     "platform",
     "microchip-tcb-capture",
     "ahb/apb/timer@fffac000/counter@0",
     std::string_view("atmel,at91rm9200-tcb\0simple-mfd\0syscon", 38),
     "fffac000.timer:counter@0",
     {"Timer Counter"},
     0444,
     "increase",
     {},
     16,
     false,
     "16 bits, as microchip-tcb-capture counts",
     Accepts,
     {},
     nullptr},
    {"MicrochipTcb32",
     "platform/ahb/ahb:apb/f800c000.timer/f800c000.timer:counter@0",
     "platform",
     "microchip-tcb-capture",
     "ahb/apb/timer@f800c000/counter@0",
     std::string_view("atmel,sama5d2-tcb\0simple-mfd\0syscon", 35),
     "f800c000.timer:counter@0",
     {"Timer Counter"},
     0444,
     "increase",
     {},
     32,
     false,
     "32 bits, as microchip-tcb-capture counts",
     Accepts,
     {},
     nullptr},
    {"Stm32Timer16",
     "platform/soc/40000400.timer/40000400.timer:counter",
     "platform",
     "stm32-timer-counter",
     nullptr,
     "",
     "40000400.timer:counter",
     {"Channel 1 Count"},
     0644,
     "increase",
     {{"enable", 0644, "0"}, {"ceiling", 0644, "65535"}, {"direction", 0444, "forward"}},
     16,
     false,
     "ceiling 65535",
     Accepts,
     {},
     nullptr},
    {"Stm32Timer32",
     "platform/soc/40000000.timer/40000000.timer:counter",
     "platform",
     "stm32-timer-counter",
     nullptr,
     "",
     "40000000.timer:counter",
     {"STM32 Timer Counter"},
     0644,
     "increase",
     {{"enable", 0644, "0"},
      {"ceiling", 0644, "4294967295"},
      {"direction", 0444, "forward"},
      {"prescaler", 0644, "0"},
      {"num_overflows", 0644, "0"}},
     32,
     false,
     "ceiling 4294967295",
     Accepts,
     {},
     nullptr},
    {"Stm32Lptimer",
     "platform/soc/40002400.timer/40002400.timer:counter",
     "platform",
     "stm32-lptimer-counter",
     nullptr,
     "",
     "40002400.timer:counter",
     {"LPTimer Count"},
     0444,
     "increase",
     {{"enable", 0644, "0"}, {"ceiling", 0644, "65535"}},
     16,
     false,
     "ceiling 65535",
     RefusesOneOverOne,
     {},
     nullptr},
    // Its ceiling reads 0 until it is set: the driver's width is taken meanwhile.
    {"TiEqep",
     "platform/ocp/48300000.epwmss/48300180.counter",
     "platform",
     "ti-eqep-cnt",
     nullptr,
     "",
     "48300180.counter",
     {"QPOSCNT"},
     0644,
     "quadrature x4",
     {{"ceiling", 0644, "0"}, {"enable", 0644, "0"}},
     32,
     false,
     "32 bits, as ti-eqep-cnt counts",
     Accepts,
     {},
     nullptr},
    {"TiEcap",
     "platform/bus@100000/23100000.capture",
     "platform",
     "ecap-capture",
     nullptr,
     "",
     "23100000.capture",
     {"Timestamp Counter"},
     0644,
     "increase",
     {{"ceiling", 0444, "4294967295"}, {"enable", 0644, "0"}, {"num_overflows", 0644, "0"}},
     32,
     false,
     "ceiling 4294967295",
     Accepts,
     {},
     nullptr},
    // count0 and count1 are its 16-bit channels; count2 is both cascaded.
    {"RzMtu3",
     "platform/soc/10001200.timer/rz-mtu3-counter",
     "platform",
     "rz-mtu3-counter",
     nullptr,
     "",
     "rz-mtu3-counter",
     {"Channel 1 Count", "Channel 2 Count", "Channel 1 and 2 (cascaded) Count"},
     0644,
     "quadrature x4",
     {{"enable", 0644, "0"}, {"ceiling", 0644, "65535"}, {"direction", 0444, "forward"}},
     16,
     false,
     "ceiling 65535",
     RefusesOneOverOne,
     {},
     nullptr},
    // The i8254 of a 104-DIO-48E card, shown as a counter device of the card's.
    {"I8254",
     "isa/104-dio-48e.0",
     "isa",
     "104-dio-48e",
     nullptr,
     "",
     "104-dio-48e.0",
     {"Counter 0", "Counter 1", "Counter 2"},
     0444,
     "decrease",
     {{"ceiling", 0444, "65535"},
      {"count_mode", 0644, "interrupt on terminal count"},
      {"floor", 0444, "0"},
      {"preset", 0644, "0"}},
     16,
     false,
     "ceiling 65535",
     Accepts,
     {},
     nullptr},
    // A driver the library does not know, its width set by the variable or the file.
    {"UnknownWithVariable",
     "platform/a-new-counter",
     "platform",
     "a-new-counter",
     nullptr,
     "",
     "a-new-counter",
     {"Count"},
     0644,
     "increase",
     {{"enable", 0644, "0"}},
     12,
     false,
     "12 bits, as ZELKDRV_COUNT_BITS sets",
     Accepts,
     {{"ZELKDRV_COUNT_BITS", "12"}},
     nullptr},
    {"UnknownWithFile",
     "platform/a-new-counter",
     "platform",
     "a-new-counter",
     nullptr,
     "",
     "a-new-counter",
     {"Count"},
     0644,
     "increase",
     {{"enable", 0644, "0"}},
     64,
     false,
     "64 bits, as ",
     Accepts,
     {},
     "bits = 64\n"},
};

// The system's file access, with the driver's answers where it refuses, and a count of the
// writes of each attribute.
class DriverFiles : public zelkdrv::Files {
public:
  Refusal Refuses = Accepts;
  // Every read of count0's count fails with this errno while it is not 0.
  int CountFails = 0;
  // The writes of each file, by its path without links.
  std::map<std::string, int> Writes;

  int Open(const std::string& Path, int Flags) override {
    const int Fd = zelkdrv::Files::Open(Path, Flags);
    if (Fd >= 0)
      FPaths[Fd] = fs::canonical(Path).string();
    return Fd;
  }
  ssize_t Read(int Fd, char* Buf, std::size_t Size) override {
    const std::string& Path = FPaths[Fd];
    if (CountFails != 0 && Path.ends_with("/count0/count"))
      return Fail(CountFails);
    if (const int Error = Refuses(Base(Path), false, "", ""))
      return Fail(Error);
    return zelkdrv::Files::Read(Fd, Buf, Size);
  }
  ssize_t Write(int Fd, const char* Buf, std::size_t Size) override {
    const std::string& Path = FPaths[Fd];
    ++Writes[Path];
    if (const int Error = Refuses(Base(Path), true, std::string_view(Buf, Size), Holds(Path)))
      return Fail(Error);
    return zelkdrv::Files::Write(Fd, Buf, Size);
  }
  void Close(int Fd) override {
    FPaths.erase(Fd);
    zelkdrv::Files::Close(Fd);
  }

private:
  static std::string_view Base(std::string_view Path) { return Path.substr(Path.rfind('/') + 1); }
  static std::string Holds(const std::string& Path) {
    std::ifstream In(Path);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  static ssize_t Fail(int Error) {
    errno = Error;
    return -1;
  }
  std::map<int, std::string> FPaths;
};

class DriverTest : public SysfsTreeTest, public ::testing::WithParamInterface<DriverRow> {
protected:
  void SetUp() override {
    SysfsTreeTest::SetUp();
    Row = GetParam();
    Files.Refuses = Row.Refuses;
    for (const auto& [Name, Value] : Row.Vars)
      Vars[Name] = Value;
    if (Row.Config) {
      fs::create_directories(Dir + "/config/zelkdrv");
      std::ofstream(Dir + "/config/zelkdrv/zelkdrv.conf") << Row.Config;
    }
    Plug();
  }

  // The counter device's folder, where the kernel places it.
  std::string Folder() const { return Dir + "/devices/" + Row.Parent + "/counter0"; }
  std::string CountDir(int Count) const { return Folder() + "/count" + std::to_string(Count); }
  // How many times the library wrote a count's enable.
  int EnableWrites(int Count) {
    return Files.Writes[fs::canonical(CountDir(Count) + "/enable").string()];
  }

  // The device as its driver lays it out when it binds, every enable as it starts.
  void Plug() {
    const std::string Parent = Dir + "/devices/" + Row.Parent;
    const std::string Drivers = Dir + "/bus/" + Row.Bus + "/drivers/" + Row.Driver;
    fs::create_directories(Folder());
    fs::create_directories(Drivers);
    fs::create_directories(Dir + "/bus/counter/devices");
    fs::create_symlink(Drivers, Parent + "/driver");
    fs::create_symlink(Folder(), Dir + "/bus/counter/devices/counter0");
    if (Row.Node) {
      const std::string Node = Dir + "/firmware/devicetree/base/" + Row.Node;
      fs::create_directories(Node);
      std::ofstream(fs::path(Node).parent_path() / "compatible") << Row.Compatible << '\0';
      fs::create_symlink(Node, Parent + "/of_node");
    }
    Write(Folder() + "/name", 0444, Row.Label);
    Write(Folder() + "/num_counts", 0444, std::to_string(Row.CountNames.size()));
    for (int I = 0; I < int(Row.CountNames.size()); ++I) {
      fs::create_directories(CountDir(I));
      Write(CountDir(I) + "/count", Row.CountMode, "0");
      Write(CountDir(I) + "/name", 0444, Row.CountNames[I]);
      Write(CountDir(I) + "/function", 0644, Row.Function);
      for (const CountAttr& A : Row.Files)
        // rz-mtu3's cascaded count is 32 bits wide.
        Write(CountDir(I) + "/" + A.File, A.Mode,
              std::string(A.File) == "ceiling" && Row.Driver == std::string("rz-mtu3-counter") &&
                      I == 2
                  ? "4294967295"
                  : A.Value);
    }
  }

  // The device unbound from its driver, or unplugged: its folder goes.
  void Unplug() {
    fs::remove(Dir + "/bus/counter/devices/counter0");
    fs::remove_all(Folder());
    fs::remove(Dir + "/devices/" + Row.Parent + "/driver");
    fs::remove(Dir + "/devices/" + Row.Parent + "/of_node");
  }

  // Rewrites the file in place, as the kernel shows a new value through the same file. Not
  // truncated to nothing first, which makes ext4 write the file out at its close.
  static void Write(const std::string& Path, unsigned Mode, std::string_view Value) {
    const bool ReadOnly = (Mode & S_IWUSR) == 0;
    if (ReadOnly)
      ::chmod(Path.c_str(), Mode | S_IWUSR);
    const std::string Text = std::string(Value) + "\n";
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, Mode | S_IWUSR);
    ASSERT_GE(Fd, 0) << Path;
    EXPECT_EQ(::pwrite(Fd, Text.data(), Text.size(), 0), ssize_t(Text.size()));
    EXPECT_EQ(::ftruncate(Fd, off_t(Text.size())), 0);
    ::close(Fd);
    if (ReadOnly)
      ::chmod(Path.c_str(), Mode);
  }

  static std::string Text(const std::string& Path) {
    std::ifstream In(Path);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  bool HasEnable() const {
    for (const CountAttr& A : Row.Files)
      if (A.File == std::string("enable"))
        return true;
    return false;
  }

  // What the count file shows at Position (counted modulo 2^64) of the encoder.
  std::string Shown(uint64_t Position) const {
    if (Row.Bits == 64)
      return std::to_string(Position);
    const uint64_t Low = Position & ((uint64_t{1} << Row.Bits) - 1);
    const bool Negative = Row.Signed && (Low >> (Row.Bits - 1)) != 0;
    return std::to_string(Negative ? Low | ~((uint64_t{1} << Row.Bits) - 1) : Low);
  }

  void Put(uint64_t Position, int Count = 0) {
    Write(CountDir(Count) + "/count", Row.CountMode, Shown(Position));
  }

  zelkdrv::Environment Env() {
    zelkdrv::Environment E = SysfsTreeTest::Env();
    E.Access = &Files;
    return E;
  }

  DriverRow Row;
  DriverFiles Files;
};

// The start sequence and a Clear after it enable each count used once, writing enable only
// where it differs (stm32-lptimer-cnt refuses to enable an enabled timer), and say the count's
// width.
TEST_P(DriverTest, StartAndClearWriteEnableOnlyWhereItDiffers) {
  Driver D(Env());
  Start(D);
  ASSERT_NE(D.IsCardOK(), 0) << Err.str();
  // The Clear sequence.
  D.LoadZelkIoCardChips(-1, 0, 0);
  D.EnableCounter(1, -1);
  D.EnableCounter(2, -1);
  D.EnableIO(-1);
  D.SetCounter(1, 0.0);
  const int Used = std::min<int>(2, int(Row.CountNames.size()));
  for (int I = 0; I < Used; ++I) {
    SCOPED_TRACE(I);
    const std::string Enable = CountDir(I) + "/enable";
    EXPECT_EQ(HasEnable() ? EnableWrites(I) : 0, HasEnable() ? 1 : 0);
    EXPECT_EQ(Text(Enable), HasEnable() ? "1\n" : "");
  }
  EXPECT_EQ(Said("cannot"), 0) << Err.str();
  EXPECT_EQ(Said("count0 as counter 1 (" + std::string(Row.Shown)), 1) << Err.str();
  // Only ti-eqep's ceiling of 0 is said, once.
  EXPECT_EQ(Said("ceiling is 0"), Row.Driver == std::string("ti-eqep-cnt") ? 1 : 0) << Err.str();
}

// The device named by its folder, which may hold colons, with or without the count to use.
TEST_P(DriverTest, TheDeviceIsNamedByItsFolder) {
  for (const std::string& Name : {Folder(), Folder() + ":count0"}) {
    SCOPED_TRACE(Name);
    Err.str("");
    Vars["ZELKDRV_DEVICE"] = Name;
    Put(7);
    Driver D(Env());
    Start(D);
    EXPECT_NE(D.IsCardOK(), 0) << Err.str();
    EXPECT_EQ(Said("zelkdrv: card: " + Folder() + " (\"" + Row.Label + "\"), driver " + Row.Driver +
                   ", count0 as counter 1"),
              1)
        << Err.str();
    EXPECT_EQ(D.ReadCounterPhysValue(1), 7);
  }
}

// The encoder moves a few counts across the top of the count's width and back, then across the
// middle (where a sign-extended count flips its sign) and back: each move reads the shorter way.
TEST_P(DriverTest, WrapsReadTheShorterWayRoundBothWays) {
  const uint64_t Top = Row.Bits == 64 ? 0 : uint64_t{1} << Row.Bits;
  const uint64_t Middle = uint64_t{1} << (Row.Bits - 1);
  for (const uint64_t Around : {Top, Middle}) {
    SCOPED_TRACE(Around);
    const uint64_t From = Around - 3;
    Put(From);
    At(0.0);
    Driver D(Env());
    Start(D, 0.5);
    D.Tick();
    const struct {
      double T;
      int64_t Moved; // since From
    } Moves[] = {{0.5, 5}, {1.0, 0}, {1.5, -4}, {2.0, 2}};
    for (const auto& M : Moves) {
      At(M.T);
      Put(From + uint64_t(M.Moved));
      D.Tick();
      EXPECT_EQ(D.ReadCounter(1), 0.5 * double(M.Moved)) << M.T;
      EXPECT_EQ(D.ReadCounterPhysValue(1),
                int32_t(uint32_t(std::stoull(Shown(From + uint64_t(M.Moved))))));
    }
    EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 0.5 * (2 - (-4)) / 0.5);
  }
}

// The speeds one caller reads are exactly those it reads while another reads too, at another
// pace: both come from the driver's own samples every 50 ms. An accelerating axis, and an
// encoder of 7 counts a second, from near the top of the count's width.
TEST_P(DriverTest, TheSpeedIsTheSameWhoeverElseReads) {
  const uint64_t Start0 = (Row.Bits == 64 ? 0 : uint64_t{1} << Row.Bits) - 300;
  const std::function<uint64_t(double)> Motions[] = {
      [](double T) { return uint64_t(std::llround(200.0 * T * T)); }, // 400 counts/s^2
      [](double T) { return uint64_t(std::floor(7.0 * T)); },
  };
  for (int Motion = 0; Motion < 2; ++Motion) {
    std::vector<double> Speeds[2];
    for (int Callers = 1; Callers <= 2; ++Callers) {
      SCOPED_TRACE(::testing::Message() << "motion " << Motion << ", callers " << Callers);
      At(0.0);
      Put(Start0);
      Driver D(Env());
      Start(D);
      // In steps of a millisecond: the driver samples every 50 ms, the window reads every
      // 500 ms at 13 ms past, the trend every 70 ms at 21 ms past.
      for (int Ms = 0; Ms <= 3000; ++Ms) {
        At(Ms / 1000.0);
        Put(Start0 + Motions[Motion](Ms / 1000.0));
        if (Ms % 50 == 0)
          D.Tick();
        if (Callers == 2 && Ms % 70 == 21) {
          D.ReadCntSpeed(1);
          D.ReadCounter(1);
          D.ReadCounterPhysValue(1);
        }
        if (Ms % 500 == 13)
          Speeds[Callers - 1].push_back(D.ReadCntSpeed(1));
      }
    }
    EXPECT_EQ(Speeds[0], Speeds[1]);
    // And it is the motion's: over the half second before the last sample, at 2.5 s.
    const double Expected = Motion == 0 ? 400.0 * 2.25 : 7.0;
    EXPECT_NEAR(Speeds[0].back(), Expected, 2.0 / 0.5);
  }
}

// A count whose reads fail now and then (an I/O error of its driver at every other sample) for
// ten minutes says so when it first fails and once more after ten minutes, with how often it
// failed meanwhile; the reading follows the good samples. With no good sample for longer than
// half a second, the speed is 0.
TEST_P(DriverTest, AFlakyCountIsSaidOnceEveryTenMinutes) {
  Put(100);
  At(0.0);
  Driver D(Env());
  Start(D);
  uint64_t Position = 100;
  const int Ticks = 20 * 601; // ten minutes and a second
  for (int Tick = 1; Tick <= Ticks; ++Tick) {
    At(Tick * 0.05);
    Files.CountFails = Tick % 2 == 1 ? EIO : 0;
    Put(++Position);
    D.Tick();
  }
  Files.CountFails = 0;
  EXPECT_EQ(Said("count0/count cannot be read (Input/output error); the last reading holds"), 2)
      << Err.str();
  EXPECT_EQ(Said("(5999 more times since it was last said)"), 1) << Err.str();
  EXPECT_EQ(D.ReadCounter(1), double(Position - 100));
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 20.0);

  // Every read failing: the speed holds for half a second, then reads 0.
  Files.CountFails = EIO;
  for (int Tick = Ticks + 1; Tick <= Ticks + 11; ++Tick) {
    At(Tick * 0.05);
    Put(++Position);
    D.Tick();
    EXPECT_EQ(D.ReadCntSpeed(1) == 0.0, Tick == Ticks + 11) << Tick;
  }
}

// Something else changes enable (another program, a reset of the driver's): at its next sample
// the library brings about again what the program asked for, enabled and then disabled, and
// says so; it writes enable only then, never while it holds that value.
TEST_P(DriverTest, EnableChangedElsewhereIsBroughtBackAtTheNextSample) {
  if (!HasEnable())
    GTEST_SKIP() << "no enable: the count always counts";
  const std::string Enable = CountDir(0) + "/enable";
  At(0.0);
  Driver D(Env());
  Start(D);
  double T = 0.0;
  for (const bool Asked : {true, false}) {
    SCOPED_TRACE(Asked);
    if (!Asked)
      D.EnableCounter(1, 0);
    Write(Enable, 0644, Asked ? "0" : "1");
    for (int Tick = 0; Tick < 3; ++Tick) {
      At(T += 0.05);
      D.Tick();
      EXPECT_EQ(Text(Enable), Asked ? "1\n" : "0\n");
    }
  }
  // Asked for at the start and for the disable, and each brought back once.
  EXPECT_EQ(EnableWrites(0), 4);
  EXPECT_EQ(Said("count0/enable reads 0, not the 1 asked for: something else changed it; "
                 "written again"),
            1)
      << Err.str();
  EXPECT_EQ(Said("cannot"), 0) << Err.str();
}

// A device that comes back (a replug, an unbind and bind) starts with its own enable, 0, and
// the rights the udev rule gives may come after the library has reopened it: it says once that
// the counter is disabled, tries again at each sample, and says once that it is enabled when
// the rights come. A device without an enable counts on from its new count, with nothing to
// say. Run as an ordinary user that owns the tree.
TEST_P(DriverTest, AReplugWhoseRightsComeLaterIsEnabledWhenTheyCome) {
  if (::geteuid() == 0) {
    for (const auto& Entry : fs::recursive_directory_iterator(Dir))
      ASSERT_EQ(::lchown(Entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(Dir.c_str(), 65534, 65534), 0);
  }
  const std::string Enable = CountDir(0) + "/enable";
  const std::string Report = InChild(AsOrdinaryUser, [&] {
    Put(10);
    At(0.0);
    Driver D(Env());
    Start(D);
    Unplug();
    At(0.05);
    D.Tick();
    // Back, its enable root's alone until the rule has run.
    Plug();
    Put(20);
    if (HasEnable() && ::chmod(Enable.c_str(), 0444) != 0)
      return std::string("error: chmod");
    for (int Tick = 2; Tick < 10; ++Tick) {
      At(Tick * 0.05);
      D.Tick();
    }
    std::string Out = "before: " + Text(Enable);
    if (HasEnable() && ::chmod(Enable.c_str(), 0644) != 0)
      return std::string("error: chmod");
    for (int Tick = 10; Tick < 20; ++Tick) {
      At(Tick * 0.05);
      Put(20 + uint64_t(Tick));
      D.Tick();
    }
    return Out + "after: " + Text(Enable) + "reading: " + std::to_string(D.ReadCounter(1)) + "\n" +
           Err.str();
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  const std::string Enables = HasEnable() ? "before: 0\nafter: 1\n" : "before: after: ";
  EXPECT_NE(Report.find(Enables + "reading: 19.000000\n"), std::string::npos) << Report;
  const auto Lines = [&Report](const std::string& Text) {
    int N = 0;
    for (auto At = Report.find(Text); At != std::string::npos; At = Report.find(Text, At + 1))
      ++N;
    return N;
  };
  const std::string Named = Dir + "/bus/counter/devices/counter0/count0/enable";
  const int Once = HasEnable() ? 1 : 0;
  EXPECT_EQ(Lines("the counter is disabled and does not count: " + Named + " reads 0"), Once)
      << Report;
  EXPECT_EQ(Lines("60-countertest-counter.rules"), Once) << Report;
  EXPECT_EQ(Lines(Named + " is 1 now: the counter counts"), Once) << Report;
  EXPECT_EQ(Lines("is back;"), 1) << Report;
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::ValuesIn(Rows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// An eight-channel card (104-QUAD-8): any of its counts can be counter 1 or 2, named after the
// device by the variable or the configuration file, as counterN or as the device's folder.
class EightChannelTest : public DriverTest {};

TEST_P(EightChannelTest, CountersOneAndTwoAreTheCountsNamed) {
  const std::string Counts = Dir + "/bus/counter/devices/counter0/count";
  const struct {
    std::string Device; // ZELKDRV_DEVICE, or the configuration file's device with Config
    bool Config;
    int One, Two; // -1: counter 2 reads 0
    std::string Says;
  } Cases[] = {
      {"counter0", false, 0, 1, "count0 as counter 1 (ceiling 16777215), count1 as counter 2"},
      {"counter0:count3", false, 3, 4, "count3 as counter 1 (ceiling 16777215), count4 as"},
      {"counter0:count3,count7", false, 3, 7, "count3 as counter 1 (ceiling 16777215), count7"},
      {"counter0:count3,count7", true, 3, 7, "count3 as counter 1 (ceiling 16777215), count7"},
      {Folder() + ":count7,count3", false, 7, 3, "count7 as counter 1 (ceiling 16777215), count3"},
      {"counter0:count7", false, 7, -1,
       "count7 as counter 1 (ceiling 16777215), no count8 "
       "(counter 2 reads 0)"},
      {"counter0:count6,count9", false, 6, -1,
       "counter 2 reads 0: " + Counts + "9/count: No such file or directory"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Device + (C.Config ? " in the file" : ""));
    Err.str("");
    Files.Writes.clear();
    Vars.erase("ZELKDRV_DEVICE");
    fs::remove_all(Dir + "/config");
    if (C.Config) {
      fs::create_directories(Dir + "/config/zelkdrv");
      std::ofstream(Dir + "/config/zelkdrv/zelkdrv.conf") << "device = " << C.Device << "\n";
    } else {
      Vars["ZELKDRV_DEVICE"] = C.Device;
    }
    for (int I = 0; I < 8; ++I) {
      Put(1000 * uint64_t(I), I);
      Write(CountDir(I) + "/enable", 0644, "0");
    }
    Driver D(Env());
    Start(D);
    ASSERT_NE(D.IsCardOK(), 0) << Err.str();
    EXPECT_EQ(Said(C.Says), 1) << Err.str();
    for (int I = 0; I < 8; ++I)
      Put(1000 * uint64_t(I) + 10 + uint64_t(I), I);
    EXPECT_EQ(D.ReadCounter(1), 10.0 + C.One);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 1000 * C.One + 10 + C.One);
    EXPECT_EQ(D.ReadCounterPhysValue(2), C.Two < 0 ? 0 : 1000 * C.Two + 10 + C.Two);
    // Only the counts used are enabled.
    for (int I = 0; I < 8; ++I)
      EXPECT_EQ(EnableWrites(I), I == C.One || I == C.Two ? 1 : 0) << I;
  }
}

INSTANTIATE_TEST_SUITE_P(Quad8, EightChannelTest, ::testing::Values(Rows[0]),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

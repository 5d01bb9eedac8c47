// The card library's messages under a fault that comes and goes for an hour: every fault of a
// counter device, of any file, is said by one rule (once, then at most once every 10 minutes
// with how often it came meanwhile, "over" only after 10 minutes without it), so that each
// gives at most 7 lines in an hour. The faults are a driver's answers put in by the test's file
// access, or the device's files replaced as a device that goes and comes leaves them.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "files.h"
#include "sysfs_tree.h"

namespace {

using namespace std::chrono_literals;
using zelkdrv::Driver;

// The system's file access, with a driver's fault where the test sets one: a read or a write of
// the files whose path ends with Ending failing with Error, or a read giving Text instead.
class FaultyFiles : public zelkdrv::Files {
public:
  struct Fault {
    std::string Ending;
    bool Write = false;
    int Error = 0;
    std::string Text;
  };
  std::optional<Fault> Now;
  // The writes of the files whose path ends with "/enable".
  int EnableWrites = 0;

  int Open(const std::string& Path, int Flags) override {
    const int Fd = zelkdrv::Files::Open(Path, Flags);
    if (Fd >= 0)
      FPaths[Fd] = Path;
    return Fd;
  }
  ssize_t Read(int Fd, char* Buf, std::size_t Size) override {
    if (Hits(Fd, false)) {
      if (Now->Error != 0)
        return Fail(Now->Error);
      const std::size_t N = std::min(Size, Now->Text.size());
      Now->Text.copy(Buf, N);
      return ssize_t(N);
    }
    return zelkdrv::Files::Read(Fd, Buf, Size);
  }
  ssize_t Write(int Fd, const char* Buf, std::size_t Size) override {
    EnableWrites += FPaths[Fd].ends_with("/enable") ? 1 : 0;
    if (Hits(Fd, true))
      return Fail(Now->Error);
    return zelkdrv::Files::Write(Fd, Buf, Size);
  }
  void Close(int Fd) override {
    FPaths.erase(Fd);
    zelkdrv::Files::Close(Fd);
  }

private:
  bool Hits(int Fd, bool Write) {
    return Now && Now->Write == Write && FPaths[Fd].ends_with(Now->Ending);
  }
  static ssize_t Fail(int Error) {
    errno = Error;
    return -1;
  }
  std::map<int, std::string> FPaths;
};

constexpr int Hour = 20 * 60 * 60;
constexpr int TenMinutes = 20 * 60 * 10;

// A fault at every other sample (or, Always, at each) for an hour, then none for ten minutes.
struct FaultRow {
  const char* Name;
  // The driver's fault; none where the device itself flaps.
  std::optional<FaultyFiles::Fault> Fault;
  bool Always;
  // What the first line says, and the last, in the ten quiet minutes after the hour; %count
  // and %enable stand for count0's files.
  std::string First, Last;
  // The lines in the hour, and in the ten quiet minutes after it.
  int InTheHour, After;
  // Whether the card stays there meanwhile.
  bool CardStays;
};

void PrintTo(const FaultRow& R, std::ostream* Os) {
  *Os << R.Name;
}

const std::string Counts = "%enable is 1 now: the counter counts";
const std::string Over = "(5999 more times since it was last said; over: not seen for 10 minutes)";

const FaultRow Rows[] = {
    // Said, its end said at once the first time, then at most once every 10 minutes: the end of
    // the fault with how often it came meanwhile.
    {"EnableRead", FaultyFiles::Fault{"/count0/enable", false, EIO, ""}, false,
     "cannot read %enable (Input/output error)",
     Counts + " (5999 more times since it was last said)", 7, 1, true},
    // Refused for the hour: said once with what frees it, tried again less and less often;
    // then written, which is said.
    {"EnableWrite", FaultyFiles::Fault{"/count0/enable", true, EBUSY, ""}, true,
     "cannot write 1 to %enable: Device or resource busy", Counts, 1, 1, true},
    // Said, then at most once every 10 minutes, and over once 10 minutes have gone without.
    {"CountReadEIO", FaultyFiles::Fault{"/count0/count", false, EIO, ""}, false,
     "%count cannot be read (Input/output error); the last reading holds", Over, 6, 1, true},
    // The file is still there: a failed read, not a card that goes.
    {"CountReadENXIO", FaultyFiles::Fault{"/count0/count", false, ENXIO, ""}, false,
     "%count cannot be read (No such device or address); the last reading holds", Over, 6, 1, true},
    {"UnparsableCount", FaultyFiles::Fault{"/count0/count", false, 0, "12ab\n"}, false,
     "%count holds no count (\"12ab\\n\"); the last reading holds", Over, 6, 1, true},
    // The device goes and comes back at every other sample.
    {"FlappingDevice", std::nullopt, false,
     "the card has gone (%count: removed); the last reading holds meanwhile",
     "is back; the reading goes on from its count (5999 more times since it was last said)", 7, 1,
     false},
};

class FaultTest : public SysfsTreeTest, public ::testing::WithParamInterface<FaultRow> {
protected:
  // At sample Tick of the library's, 50 ms apart.
  void AtTick(int Tick) { Now = 5s + Tick * 50ms; }

  zelkdrv::Environment Env() {
    zelkdrv::Environment E = SysfsTreeTest::Env();
    E.Access = &Files;
    return E;
  }

  // The lines said but the one that names the card when it is created.
  int Lines() const {
    std::istringstream In(Err.str());
    int N = 0;
    for (std::string Line; std::getline(In, Line);)
      N += Line.rfind("zelkdrv: card: ", 0) != 0;
    return N;
  }

  // Text with count0's files in place of %count and %enable.
  std::string Filled(std::string Text) const {
    const std::string Files = Dir + "/bus/counter/devices/counter0/count0/";
    for (const char* Name : {"count", "enable"})
      for (std::size_t At; (At = Text.find(std::string("%") + Name)) != std::string::npos;)
        Text.replace(At, std::string(Name).size() + 1, Files + Name);
    return Text;
  }

  FaultyFiles Files;
};

TEST_P(FaultTest, EachFaultSaysAtMostSevenLinesAnHour) {
  const FaultRow& Row = GetParam();
  AddDevice();
  const bool OnWrite = Row.Fault && Row.Fault->Write;
  if (OnWrite) {
    Attr("counter0", "count0/enable", "0");
    Files.Now = Row.Fault;
  }
  AtTick(0);
  Driver D(Env());
  Start(D);
  bool Stayed = true;
  int InTheHour = 0;
  std::string Hour1;
  for (int Tick = 1; Tick <= Hour + TenMinutes + 1; ++Tick) {
    AtTick(Tick);
    const bool On = Tick <= Hour && (Row.Always || Tick % 2 == 1);
    if (Row.Fault)
      Files.Now = On ? Row.Fault : std::nullopt;
    else if (On)
      // Replaced: the file the library holds open is of a device that has gone.
      fs::remove(Device() + "/count0/count"), Count(uint64_t(Tick));
    D.Tick();
    if (On && Row.CardStays)
      Stayed = Stayed && D.IsCardOK() != 0;
    if (Tick == Hour) {
      InTheHour = Lines();
      Hour1 = Err.str();
    }
  }
  const std::string All = Err.str();
  const std::string FirstLine = All.substr(All.find("\nzelkdrv: ") + 1);
  EXPECT_EQ(FirstLine.find("zelkdrv: " + Filled(Row.First)), 0u) << All;
  const std::string LastLine = All.substr(All.rfind('\n', All.size() - 2) + 1);
  EXPECT_NE(LastLine.find(Filled(Row.Last)), std::string::npos) << All;
  EXPECT_EQ(InTheHour, Row.InTheHour) << All;
  EXPECT_EQ(Lines() - InTheHour, Row.After) << All;
  // Over only once ten minutes have gone without it.
  EXPECT_EQ(Hour1.find("over"), std::string::npos) << Hour1;
  EXPECT_TRUE(Stayed) << "IsCardOK false while the card stayed";
  EXPECT_NE(D.IsCardOK(), 0);
  if (OnWrite) {
    // Refused: tried again at longest every 5 s after the first few.
    EXPECT_GE(Files.EnableWrites, Hour / 100);
    EXPECT_LE(Files.EnableWrites, Hour / 100 + 20);
    EXPECT_NE(FirstLine.find("tried again at longest every 5 s"), std::string::npos) << All;
    EXPECT_EQ(AttrText("counter0", "count0/enable"), "1\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(Rows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

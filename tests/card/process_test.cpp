// libzelkdrv.so as a program holds it: its twelve functions over the one card of the process,
// on a counter device tree the test writes, sampled by the library's own thread. Each test runs
// the library in a child process of its own, so that every test meets a card not yet created
// whatever ran before it here; the test's process never calls the library itself.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "sysfs_tree.h"
#include "zelkdrv.h"

namespace {

using namespace std::chrono_literals;

// Waits, up to a generous limit, for Done; nothing here measures time.
bool Eventually(const std::function<bool()>& Done, std::chrono::seconds Limit = 20s) {
  for (auto Until = std::chrono::steady_clock::now() + Limit;
       std::chrono::steady_clock::now() < Until; std::this_thread::sleep_for(2ms))
    if (Done())
      return true;
  return Done();
}

class ProcessTest : public SysfsTreeTest {
protected:
  // In the child: the library looks in the test's tree, and its messages go to a file.
  std::function<std::string()> UseTree() {
    return [this]() -> std::string {
      for (const auto& [Name, Value] : Vars)
        if (::setenv(Name.c_str(), Value.c_str(), 1) != 0)
          return Why("setenv");
      if (::setenv("ZELKDRV_DEVICE", "counter0", 1) != 0)
        return Why("setenv");
      const int Fd = ::open(Messages().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      if (Fd < 0 || ::dup2(Fd, STDERR_FILENO) < 0)
        return Why("stderr");
      ::close(Fd);
      return "";
    };
  }

  // Root gives the tree to the ordinary user a child drops to, who moves its counts.
  void GiveTreeAway() {
    if (::geteuid() != 0)
      return;
    for (const auto& Entry : fs::recursive_directory_iterator(Dir))
      ASSERT_EQ(::lchown(Entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(Dir.c_str(), 65534, 65534), 0);
  }

  // In the child, after UseTree: an ordinary user at a limit of processes it is already over,
  // so that no thread can be made.
  std::function<std::string()> NoThreads() {
    return [this]() -> std::string {
      std::string Why = UseTree()();
      if (Why.empty())
        Why = AsOrdinaryUser();
      const rlimit None{0, 0};
      if (Why.empty() && ::setrlimit(RLIMIT_NPROC, &None) != 0)
        Why = ::Why("setrlimit");
      if (!Why.empty())
        return Why;
      try {
        std::thread([] {}).join();
        return "skip: a thread can still be made";
      } catch (const std::system_error&) {
        return "";
      }
    };
  }

  std::string Messages() const { return Dir + "/messages"; }

  // Moves count0 to Value in place: a reader never finds the file empty.
  void Move(uint64_t Value) {
    const std::string Text = std::to_string(Value) + "\n";
    const int Fd = ::open((Device() + "/count0/count").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(::pwrite(Fd, Text.data(), Text.size(), 0), ssize_t(Text.size()));
    EXPECT_EQ(::ftruncate(Fd, off_t(Text.size())), 0);
    ::close(Fd);
  }

  // The start sequence countertest runs, with a speed multiplier of a half.
  static void StartCard() {
    CreateDriver(0);
    SetCounterMultiplier(1, 0.5);
    SetCntSpeedMultiplier(1, 0.5);
    SetCounterMultiplier(2, 0.0001);
    EnableCounter(1, -1);
    EnableCounter(2, -1);
    SetCounter(2, 0.0);
    SetCounter(1, 0.0);
  }

  // The encoder steps by Step counts from where it stands and stands still again: the first
  // speed other than 0, then whether the speed is 0 again, as a line of the report. Only the
  // library's own samples make a speed; the reads that wait for it make none.
  std::string StepAndWatch(uint64_t& Position, int64_t Step) {
    Position += uint64_t(Step);
    Move(Position);
    double Seen = 0.0;
    if (!Eventually([&] { return (Seen = ReadCntSpeed(1)) != 0.0; }))
      return "no speed\n";
    const bool Still = Eventually([] { return ReadCntSpeed(1) == 0.0; });
    std::ostringstream Line;
    Line.precision(17);
    Line << Seen << (Still ? " then 0" : " and never 0") << '\n';
    return Line.str();
  }

  // A speed of a report's line, which a step of Step counts may give at a multiplier of a half:
  // a step between the library's two samples half a second or more apart (475 ms: a beat may
  // come late) and at most as far as the sign.
  static void ExpectStepSpeed(const std::string& Line, int64_t Step) {
    SCOPED_TRACE(Line);
    std::istringstream In(Line);
    double Speed = 0.0;
    std::string Then;
    ASSERT_TRUE(In >> Speed) << "no speed";
    std::getline(In, Then);
    EXPECT_EQ(Then, " then 0");
    const double Most = 0.5 * double(Step) / 0.475;
    EXPECT_GT(Speed / Most, 0.0);
    EXPECT_LE(Speed / Most, 1.0);
  }

  // The encoder turns until the library shows a speed and then stands until it shows none, so
  // that its samples hold where the encoder stands however late its thread began; then it steps
  // back and forth, as two lines of the report.
  std::string WatchSteps(uint64_t& Position) {
    if (!Eventually([&] {
          Move(++Position);
          return ReadCntSpeed(1) > 0.0;
        }))
      return "no speed while it turns\n";
    if (!Eventually([] { return ReadCntSpeed(1) == 0.0; }))
      return "a speed while it stands\n";
    const std::string Back = StepAndWatch(Position, -600);
    return Back + StepAndWatch(Position, 600);
  }

  void ExpectSteps(const std::string& Report) {
    const auto Got = Lines(Report);
    ASSERT_EQ(Got.size(), 2u) << Report << Get("messages");
    ExpectStepSpeed(Got[0], -600);
    ExpectStepSpeed(Got[1], 600);
  }

  std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
      Out.push_back(Line + "\n");
    return Out;
  }
};

// The library samples an open device on its own thread: a step of the count shows as a speed
// and goes again, with no read of the program's in between to make the samples.
TEST_F(ProcessTest, TheLibrarySamplesAnOpenDeviceOnItsOwnThread) {
  AddDevice();
  Move(1000);
  const std::string Report = InChild(UseTree(), [&] {
    StartCard();
    if (IsCardOK() == 0)
      return std::string("error: no card");
    uint64_t Position = 1000;
    return WatchSteps(Position);
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  ExpectSteps(Report);
}

// Where the library can have no thread of its own, it says so once and samples at the
// program's reads instead: no exception reaches the program, whose signal mask is as it was,
// and a retry of CreateDriver finds the card, which the program's reads keep sampling.
TEST_F(ProcessTest, WithoutAThreadTheProgramsReadsTakeTheSamples) {
  AddDevice();
  Move(1000);
  GiveTreeAway();
  const std::string Report = InChild(NoThreads(), [&] {
    sigset_t Before, After;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &Before);
    std::string Out;
    try {
      StartCard();
    } catch (const std::exception& E) {
      Out += std::string("threw: ") + E.what() + "\n";
    }
    ::pthread_sigmask(SIG_BLOCK, nullptr, &After);
    for (int Signal = 1; Signal < SIGRTMIN; ++Signal)
      if (::sigismember(&Before, Signal) != ::sigismember(&After, Signal))
        Out += "signal " + std::to_string(Signal) + " changed\n";
    Out += CreateDriver(0) != 0 && IsCardOK() != 0 ? "card\n" : "no card\n";
    uint64_t Position = 1000;
    return Out + StepAndWatch(Position, 600);
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  const auto Got = Lines(Report);
  ASSERT_EQ(Got.size(), 2u) << Report << Get("messages");
  EXPECT_EQ(Got[0], "card\n");
  ExpectStepSpeed(Got[1], 600);
  const std::string Said = Get("messages");
  const std::string Line = "zelkdrv: cannot start the library's sampling thread (Resource "
                           "temporarily unavailable); the counter is sampled at the program's "
                           "reads instead";
  EXPECT_NE(Said.find(Line), std::string::npos) << Said;
  EXPECT_EQ(Said.find(Line), Said.rfind(Line)) << Said;
}

// A child forked from a program that drives a device has no thread but the one that forked:
// it samples the device on a thread of its own from its first call, and ends with exit() as a
// program does. The program goes on sampling as before.
TEST_F(ProcessTest, AForkedChildSamplesOnItsOwnAndExits) {
  AddDevice();
  Move(1000);
  const std::string Child = Dir + "/child";
  const std::string Report = InChild(UseTree(), [&] {
    StartCard();
    if (IsCardOK() == 0)
      return std::string("error: no card");
    // The library's thread samples at its own pace by now, and may hold the driver's lock as
    // the program forks.
    uint64_t Position = 1000;
    if (const std::string Before = WatchSteps(Position); Lines(Before).size() != 2)
      return Before;
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      std::ofstream(Child) << WatchSteps(Position);
      std::exit(0);
    }
    if (Pid < 0)
      return Why("fork");
    int Status = 0;
    // Longer than the child's own waits.
    if (!Eventually([&] { return ::waitpid(Pid, &Status, WNOHANG) == Pid; }, 60s)) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      return std::string("the child did not end\n");
    }
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
      return std::string("the child ended with ") + std::to_string(Status) + "\n";
    // The child moved the encoder on from where it stood at the fork.
    Position = std::stoull(AttrText("counter0", "count0/count"));
    return WatchSteps(Position);
  });
  if (Report.rfind("skip:", 0) == 0)
    GTEST_SKIP() << Report;
  SCOPED_TRACE("the child's: " + Get("child"));
  ExpectSteps(Get("child"));
  SCOPED_TRACE("the program's");
  ExpectSteps(Report);
}

} // namespace

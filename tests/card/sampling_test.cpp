// The library's own clock for sampling a counter device: the thread that ticks, and the driver
// that starts it for a device and not for the simulated card.

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "files.h"
#include "sysfs_tree.h"
#include "ticker.h"

namespace {

using namespace std::chrono_literals;

// Waits, up to a generous limit, for Done; no test here measures time.
bool Eventually(const std::function<bool()>& Done) {
  for (auto Until = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < Until; std::this_thread::sleep_for(1ms))
    if (Done())
      return true;
  return Done();
}

// The program's signals are for its own threads, but a fault on the ticker's thread must reach
// the program's crash handlers there.
TEST(ThreadTickerTest, TicksOnAThreadOfItsOwnWithSignalsBlockedUntilDropped) {
  const struct {
    int Signal;
    bool Blocked;
  } Signals[] = {{SIGTERM, true},  {SIGINT, true},  {SIGHUP, true},  {SIGUSR1, true},
                 {SIGSEGV, false}, {SIGBUS, false}, {SIGFPE, false}, {SIGILL, false},
                 {SIGTRAP, false}, {SIGSYS, false}};
  std::atomic<int> Ticks{0};
  std::atomic<bool> Elsewhere{true}, AsMeant{true};
  const auto Caller = std::this_thread::get_id();
  auto T = zelkdrv::StartThreadTicker(std::chrono::milliseconds(5), [&] {
    sigset_t Mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
    for (const auto& S : Signals)
      AsMeant = AsMeant && ::sigismember(&Mask, S.Signal) == (S.Blocked ? 1 : 0);
    Elsewhere = Elsewhere && std::this_thread::get_id() != Caller;
    ++Ticks;
  });
  // The caller's own signals are as they were.
  sigset_t Mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
  EXPECT_EQ(::sigismember(&Mask, SIGTERM), 0);
  EXPECT_TRUE(Eventually([&] { return Ticks >= 5; }));
  T.reset();
  const int Stopped = Ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Ticks, Stopped) << "a tick after the ticker was dropped";
  EXPECT_TRUE(Elsewhere);
  EXPECT_TRUE(AsMeant);
}

// A ticker that records what it was started with and ticks when the test says.
struct ManualTickers {
  std::vector<std::chrono::nanoseconds> Periods;
  std::function<void()> Tick;
  int Running = 0;

  struct Handle : zelkdrv::Ticker {
    explicit Handle(ManualTickers& M) : Owner(M) { ++Owner.Running; }
    ~Handle() override { --Owner.Running; }
    ManualTickers& Owner;
  };

  zelkdrv::TickerStart Start() {
    return [this](std::chrono::nanoseconds Period, std::function<void()> Fn) {
      Periods.push_back(Period);
      Tick = std::move(Fn);
      return std::make_unique<Handle>(*this);
    };
  }
};

class DriverSamplingTest : public SysfsTreeTest {};

// A device is sampled every 50 ms from the moment it is opened until the driver goes, and its
// speed is made of those samples; the simulated card, whose count is a function of time, needs
// no clock of its own.
TEST_F(DriverSamplingTest, ADeviceIsSampledOnTheDriversOwnClock) {
  AddDevice();
  ManualTickers Clock;
  {
    auto E = Env();
    E.StartTicker = Clock.Start();
    Vars["ZELKDRV_DEVICE"] = "counter0";
    zelkdrv::Driver D(E);
    EXPECT_EQ(Clock.Running, 0);
    Start(D);
    ASSERT_EQ(Clock.Periods, std::vector<std::chrono::nanoseconds>{50ms});
    EXPECT_EQ(Clock.Running, 1);
    // Only the clock's samples make the speed; the callers' reads do not.
    for (int Tick = 0; Tick <= 10; ++Tick) {
      At(Tick * 0.05);
      Count(uint64_t(Tick) * 30);
      Clock.Tick();
      At(Tick * 0.05 + 0.01);
      Count(uint64_t(Tick) * 30 + 1000);
      D.ReadCounter(1);
      Count(uint64_t(Tick) * 30);
      D.ReadCounter(1);
    }
    EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 600.0);
    // A second CreateDriver starts no second clock.
    D.CreateDriver(0);
    EXPECT_EQ(Clock.Periods.size(), 1u);
  }
  EXPECT_EQ(Clock.Running, 0);

  Vars["ZELKDRV_DEVICE"] = "sim";
  auto E = Env();
  E.StartTicker = Clock.Start();
  zelkdrv::Driver Sim(E);
  Start(Sim);
  EXPECT_EQ(Clock.Periods.size(), 1u);
}

// Where the library's clock cannot start (no thread to be had), it says so once, and the
// program's reads take the samples instead, on the same beat: at most one every 50 ms, so that
// half a second of them still fits the samples the speed keeps.
TEST_F(DriverSamplingTest, WithoutItsClockTheReadsTakeTheSamplesOnTheBeat) {
  AddDevice();
  Vars["ZELKDRV_DEVICE"] = "counter0";
  auto E = Env();
  E.StartTicker = [](std::chrono::nanoseconds,
                     std::function<void()>) -> std::unique_ptr<zelkdrv::Ticker> {
    throw std::system_error(EAGAIN, std::generic_category(), "thread");
  };
  zelkdrv::Driver D(E);
  At(0.0);
  Start(D);
  // A retry of the program's finds the card and says nothing more.
  EXPECT_NE(D.CreateDriver(0), 0);
  EXPECT_NE(D.IsCardOK(), 0);
  // Read every 10 ms while the count rises by 100 a second.
  for (int Ms = 0; Ms <= 1000; Ms += 10) {
    At(Ms / 1000.0);
    Count(uint64_t(Ms / 10));
    D.ReadCounter(1);
  }
  EXPECT_DOUBLE_EQ(D.ReadCntSpeed(1), 100.0);
  EXPECT_EQ(Said("zelkdrv: cannot start the library's sampling thread (thread: Resource "
                 "temporarily unavailable); the counter is sampled at the program's reads "
                 "instead"),
            1)
      << Err.str();
}

// The system's file access, with no memory to be had on any thread but the one that made it
// while Throwing.
class ThrowingFiles : public zelkdrv::Files {
public:
  std::atomic<bool> Throwing{false};
  std::atomic<int> Thrown{0};

  int Open(const std::string& Path, int Flags) override {
    Throw();
    return zelkdrv::Files::Open(Path, Flags);
  }
  ssize_t Read(int Fd, char* Buf, std::size_t Size) override {
    Throw();
    return zelkdrv::Files::Read(Fd, Buf, Size);
  }

private:
  void Throw() {
    if (Throwing && std::this_thread::get_id() != FMain) {
      ++Thrown;
      throw std::bad_alloc();
    }
  }
  const std::thread::id FMain = std::this_thread::get_id();
};

// Nothing thrown on the library's sampling thread ends the program: with no memory to be had
// there while the device is gone (reopening it throws at every sample), the failure is said
// once and sampling goes on; once the device is back, the thread's samples make the speed
// again. In a child process, which such an exception would end.
TEST_F(DriverSamplingTest, NothingThrownOnTheSamplingThreadEndsTheProgram) {
  AddDevice();
  Count(1000);
  Vars["ZELKDRV_DEVICE"] = "counter0";
  const std::string Report =
      InChild([] { return std::string(); },
              [&] {
                ThrowingFiles Files;
                auto E = Env();
                E.Now = [] {
                  return std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch());
                };
                E.Access = &Files;
                E.StartTicker = zelkdrv::StartThreadTicker;
                std::string Out;
                {
                  zelkdrv::Driver D(E);
                  Start(D);
                  RemoveDevice();
                  Files.Throwing = true;
                  if (!Eventually([&] { return Files.Thrown >= 20; }))
                    return std::string("no sample threw\n");
                  AddDevice();
                  Count(1000);
                  Files.Throwing = false;
                  uint64_t Position = 1000;
                  const bool Moves = Eventually([&] {
                    Count(Position += 10);
                    return D.ReadCntSpeed(1) > 0.0;
                  });
                  Out = std::string(Moves ? "a speed" : "no speed") + " after " +
                        std::to_string(Files.Thrown) + " throws\n";
                }
                return Out + Err.str();
              });
  ASSERT_NE(Report, "") << "the child process ended without a word";
  EXPECT_EQ(Report.rfind("a speed after ", 0), 0u) << Report;
  EXPECT_EQ(Said(Report, "zelkdrv: a sample of the card failed (std::bad_alloc); the library "
                         "samples on"),
            1)
      << Report;
}

} // namespace

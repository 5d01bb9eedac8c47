#include "ticker.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>

namespace zelkdrv {
namespace {

// Blocks the signals for the thread about to be made, which inherits the mask, and gives the
// caller its own back on every way out, a thread that cannot be made included.
class SignalsBlocked {
public:
  SignalsBlocked() {
    sigset_t Blocked;
    ::sigfillset(&Blocked);
    // A fault on this thread is still raised here, where the program's crash handlers see it;
    // blocked, the kernel would kill the process past them.
    for (const int Fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
      ::sigdelset(&Blocked, Fault);
    ::pthread_sigmask(SIG_SETMASK, &Blocked, &FOld);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t FOld;
};

class ThreadTicker final : public Ticker {
public:
  ThreadTicker(std::chrono::nanoseconds Period, std::function<void()> Tick)
      : FPeriod(Period), FTick(std::move(Tick)) {
    const SignalsBlocked Blocked;
    FThread = std::thread([this] { Run(); });
  }

  ~ThreadTicker() override {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }

private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    auto Next = Clock::now();
    std::unique_lock<std::mutex> Guard(FLock);
    while (!FStop) {
      Guard.unlock();
      FTick();
      Guard.lock();
      Next += FPeriod;
      if (const auto Now = Clock::now(); Next < Now)
        Next += (Now - Next) / FPeriod * FPeriod + FPeriod;
      FWake.wait_until(Guard, Next, [this] { return FStop; });
    }
  }

  std::chrono::nanoseconds FPeriod;
  std::function<void()> FTick;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

} // namespace

std::unique_ptr<Ticker> StartThreadTicker(std::chrono::nanoseconds Period,
                                          std::function<void()> Tick) {
  return std::make_unique<ThreadTicker>(Period, std::move(Tick));
}

} // namespace zelkdrv

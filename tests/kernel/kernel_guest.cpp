// Runs inside a QEMU guest on the kernel's own counter devices (interrupt-cnt, counter0, and
// later ftm-quaddec, counter1): loads libzelkdrv.so as countertest does, drives it through its
// twelve functions while it pulses the interrupt line of interrupt-cnt's device through
// pc-testdev or writes the counter register of ftm-quaddec's, and prints one line for each
// check. Its exit status is the number of failed checks.
// Usage: kernel_guest LIBRARY root|replug|renumber|user|group|narrow
//   root:  readings, raw count, the 32-bit wrap of a sign-extended count, inversion, speed
//   replug: the device unbound from its driver and bound again, which leaves it disabled
//   renumber: the same while /dev/counter0 is held open, so that it comes back as counter1
//   user:  as an ordinary user, on a disabled counter: it reads, and says how to get the rights
//   group: as an ordinary user in the group the example udev rule gives the rights to
//   narrow: two devices; ftm-quaddec's 16-bit count without a ceiling, across its wrap both
//           ways and followed while it turns fast

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* Device = "/sys/bus/counter/devices/counter0";
constexpr uid_t Nobody = 65534;
constexpr gid_t Encoder = 990; // the group /etc/group of the guest names "encoder"
// pc-testdev raises and lowers ISA interrupt line N through I/O port 0x2000 + N.
constexpr off_t IrqPort = 0x2000 + 7;

struct Library {
  int32_t (*CreateDriver)(int32_t);
  int16_t (*IsCardOK)();
  int32_t (*EnableCounter)(int32_t, int32_t);
  int32_t (*SetCounterMultiplier)(int32_t, double);
  int32_t (*SetCntSpeedMultiplier)(int32_t, double);
  int32_t (*SetCounterDirectionInverse)(int32_t, int32_t);
  int32_t (*SetCounter)(int32_t, double);
  double (*ReadCounter)(int32_t);
  double (*ReadCntSpeed)(int32_t);
  int32_t (*ReadCounterPhysValue)(int32_t);
  int32_t (*LoadZelkIoCardChips)(int32_t, int32_t, int32_t);
  int32_t (*EnableIO)(int32_t);
};

// The FlexTimer that ftm-quaddec drives in the guest is a page of memory that the kernel's
// command line keeps out of its RAM (run-guest.sh) and the ACPI table gives the device
// (icnt.asl); its counter register is written through /dev/mem, and the driver shows it as
// count0's count.
constexpr const char* Ftm = "/sys/bus/counter/devices/counter1";
constexpr off_t FtmRegisters = 0x8000000;
constexpr std::size_t FtmCnt = 0x04 / 4, FtmMod = 0x08 / 4;

int Failures = 0;

void Check(bool Ok, const std::string& What) {
  std::printf("%s - %s\n", Ok ? "ok" : "not ok", What.c_str());
  std::fflush(stdout);
  Failures += Ok ? 0 : 1;
}

template <typename T> bool Bind(void* Handle, const char* Name, T& Fn) {
  Fn = reinterpret_cast<T>(::dlsym(Handle, Name));
  if (Fn == nullptr)
    std::printf("not ok - %s: no function %s\n", "the library", Name);
  return Fn != nullptr;
}

bool Load(const char* Path, Library& L) {
  void* H = ::dlopen(Path, RTLD_NOW | RTLD_LOCAL);
  if (H == nullptr) {
    std::printf("not ok - dlopen: %s\n", ::dlerror());
    return false;
  }
  return Bind(H, "CreateDriver", L.CreateDriver) && Bind(H, "IsCardOK", L.IsCardOK) &&
         Bind(H, "EnableCounter", L.EnableCounter) &&
         Bind(H, "SetCounterMultiplier", L.SetCounterMultiplier) &&
         Bind(H, "SetCntSpeedMultiplier", L.SetCntSpeedMultiplier) &&
         Bind(H, "SetCounterDirectionInverse", L.SetCounterDirectionInverse) &&
         Bind(H, "SetCounter", L.SetCounter) && Bind(H, "ReadCounter", L.ReadCounter) &&
         Bind(H, "ReadCntSpeed", L.ReadCntSpeed) &&
         Bind(H, "ReadCounterPhysValue", L.ReadCounterPhysValue) &&
         Bind(H, "LoadZelkIoCardChips", L.LoadZelkIoCardChips) && Bind(H, "EnableIO", L.EnableIO);
}

std::string ReadFile(const std::string& Path) {
  char Buf[64] = {};
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  const ssize_t N = Fd < 0 ? -1 : ::read(Fd, Buf, sizeof Buf - 1);
  if (Fd >= 0)
    ::close(Fd);
  return N < 0 ? std::string("unreadable: ") + std::strerror(errno) : std::string(Buf, N);
}

bool WriteFile(const std::string& Path, const std::string& Text) {
  const int Fd = ::open(Path.c_str(), O_WRONLY);
  const bool Ok = Fd >= 0 && ::write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
  if (Fd >= 0)
    ::close(Fd);
  return Ok;
}

// The library's messages, from the descriptor stderr was moved to.
class Stderr {
public:
  Stderr() : FFd(::memfd_create("stderr", 0)) { ::dup2(FFd, 2); }
  std::string Text() const {
    std::string All;
    char Buf[4096];
    for (ssize_t N, At = 0; (N = ::pread(FFd, Buf, sizeof Buf, At)) > 0; At += N)
      All.append(Buf, std::size_t(N));
    return All;
  }
  bool Says(const std::string& Part) const { return Text().find(Part) != std::string::npos; }

private:
  int FFd;
};

class Pulser {
public:
  // Opened while still root: the port stays writable after the rights are dropped.
  Pulser() : FFd(::open("/dev/port", O_WRONLY)) {}
  bool Ok() const { return FFd >= 0; }
  void Pulse(int N, std::chrono::microseconds Gap = std::chrono::microseconds(0)) const {
    for (int I = 0; I < N; ++I) {
      const char High = 1, Low = 0;
      if (::pwrite(FFd, &High, 1, IrqPort) != 1 || ::pwrite(FFd, &Low, 1, IrqPort) != 1)
        std::printf("not ok - a pulse through /dev/port: %s\n", std::strerror(errno));
      if (Gap.count() > 0)
        std::this_thread::sleep_for(Gap);
    }
  }

private:
  int FFd;
};

void Start(const Library& L, double Mult) {
  L.CreateDriver(0);
  L.SetCounterMultiplier(1, Mult);
  L.SetCntSpeedMultiplier(1, Mult);
  L.SetCounterMultiplier(2, 0.0001);
  L.EnableCounter(1, -1);
  L.EnableCounter(2, -1);
  L.SetCounter(2, 0.0);
  L.SetCounter(1, 0.0);
}

std::string Num(double V) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.6g", V);
  return Buf;
}

void AsRoot(const Library& L, const Pulser& P, const Stderr& Err) {
  // A count just below the top of interrupt-cnt's signed 32 bits, set before the driver starts.
  Check(WriteFile(std::string(Device) + "/count0/count", "2147483645"), "count0 set to 2^31 - 3");
  Start(L, 0.5);
  Check(L.IsCardOK() != 0, "IsCardOK");
  Check(Err.Says(std::string("zelkdrv: card: ") + Device + " (\""),
        "stderr names the card: " + Err.Text());
  Check(Err.Says("the only counter device present"), "chosen as the only device present");
  Check(ReadFile(std::string(Device) + "/count0/enable") == "1\n", "EnableCounter wrote enable");
  Check(L.ReadCounter(1) == 0.0, "reading 0 after SetCounter");
  Check(L.ReadCounterPhysValue(1) == 2147483645, "raw count 2147483645");

  P.Pulse(5);
  const std::string Sysfs = ReadFile(std::string(Device) + "/count0/count");
  Check(Sysfs == "18446744071562067970\n", "sysfs shows the count sign-extended: " + Sysfs);
  Check(L.ReadCounter(1) == 2.5, "five pulses over 2^31 read 2.5: " + Num(L.ReadCounter(1)));
  Check(L.ReadCounterPhysValue(1) == INT32_MIN + 2,
        "raw count -2147483646: " + std::to_string(L.ReadCounterPhysValue(1)));

  L.SetCounterDirectionInverse(1, -1);
  Check(L.ReadCounter(1) == 2.5, "inversion does not move the reading");
  P.Pulse(4);
  Check(L.ReadCounter(1) == 0.5, "four pulses inverted read 0.5: " + Num(L.ReadCounter(1)));
  Check(L.ReadCounterPhysValue(1) == INT32_MIN + 6, "the raw count still counts up");

  // Pulses at a steady pace of one every 3 ms, the raw count read every 30 ms as a trend view
  // would. The speed, the change over the library's own samples of the last half second, must
  // match the count's change over the caller's own last 500 ms or more.
  using Clock = std::chrono::steady_clock;
  struct Record {
    Clock::time_point Time;
    int32_t Raw;
  };
  std::vector<Record> Records{{Clock::now(), L.ReadCounterPhysValue(1)}};
  auto Next = Records.front().Time;
  for (int Pulse = 1; Pulse <= 200; ++Pulse) {
    Next += std::chrono::milliseconds(3);
    while (Clock::now() < Next) {
    }
    P.Pulse(1);
    if (Pulse % 10 == 0)
      Records.push_back({Clock::now(), L.ReadCounterPhysValue(1)});
  }
  const double Speed = L.ReadCntSpeed(1);
  const Record& Last = Records.back();
  auto Ref = Records.rbegin();
  while (Ref != Records.rend() && Last.Time - Ref->Time < std::chrono::milliseconds(500))
    ++Ref;
  if (Ref == Records.rend())
    --Ref;
  const double Expected =
      -0.5 * (Last.Raw - Ref->Raw) / std::chrono::duration<double>(Last.Time - Ref->Time).count();
  Check(Expected < 0 && std::abs(Speed - Expected) <= 0.15 * std::abs(Expected),
        "speed " + Num(Speed) + " against " + Num(Expected) + " from the caller's own samples");
  // Still for longer than the library's span and a sample.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Check(L.ReadCntSpeed(1) == 0.0, "speed 0 once the pulses stop: " + Num(L.ReadCntSpeed(1)));

  // Through zero: from -6, shown as 18446744073709551610.
  Check(WriteFile(std::string(Device) + "/count0/count", "18446744073709551610"),
        "count0 set to -6");
  L.SetCounterDirectionInverse(1, 0);
  L.SetCounter(1, 0.0);
  P.Pulse(10);
  Check(L.ReadCounter(1) == 5.0, "ten pulses through zero read 5: " + Num(L.ReadCounter(1)));
  Check(L.ReadCounterPhysValue(1) == 4,
        "raw count 4: " + std::to_string(L.ReadCounterPhysValue(1)));

  Check(L.LoadZelkIoCardChips(-1, 0, 0) != 0 && L.ReadCounter(1) == 0.0, "Clear: reading 0");
  L.EnableCounter(1, -1);
  L.EnableIO(-1);
  P.Pulse(2);
  Check(L.ReadCounter(1) == 1.0, "the multiplier survives Clear: " + Num(L.ReadCounter(1)));
  Check(L.ReadCounter(2) == 0.0 && L.ReadCounterPhysValue(2) == 0, "no count1: counter 2 reads 0");
}

// interrupt-cnt's platform device, as the counter device's folder lies in it.
std::string PlatformDevice() {
  char Target[256] = {};
  if (::readlink(Device, Target, sizeof Target - 1) < 0)
    return "";
  std::string Path = Target;
  Path.erase(Path.rfind('/'));
  return Path.substr(Path.rfind('/') + 1);
}

void Replugged(const Library& L, const Pulser& P, const Stderr& Err) {
  const std::string Driver = "/sys/bus/platform/drivers/interrupt-cnt/";
  const std::string Name = PlatformDevice();
  Check(!Name.empty() && ::access((Driver + Name).c_str(), F_OK) == 0,
        "the counter's platform device " + Name + " is bound to interrupt-cnt");
  Start(L, 0.5);
  P.Pulse(5);
  Check(L.ReadCounter(1) == 2.5, "five pulses read 2.5: " + Num(L.ReadCounter(1)));

  Check(WriteFile(Driver + "unbind", Name), "unbound");
  Check(L.IsCardOK() == 0, "no card while unbound");
  Check(L.ReadCounter(1) == 2.5, "the reading holds while unbound");
  Check(Err.Says("zelkdrv: the card has gone"), "stderr says the card has gone: " + Err.Text());

  // The device comes back disabled; the library enables it again, as it was asked to.
  Check(WriteFile(Driver + "bind", Name), "bound again");
  Check(L.IsCardOK() != 0, "IsCardOK once bound again");
  Check(Err.Says("zelkdrv: the card " + std::string(Device) + " is back"),
        "stderr says the card is back: " + Err.Text());
  const std::string Enable = ReadFile(std::string(Device) + "/count0/enable");
  Check(Enable == "1\n", "enable written again: " + Enable);
  P.Pulse(7);
  Check(L.ReadCounter(1) == 6.0, "seven more pulses read 6: " + Num(L.ReadCounter(1)));
}

// The counter core frees a device's number only when the last holder of the device lets go,
// and an open /dev/counterN holds it: unbound and bound again while /dev/counter0 is open, the
// device comes back as counter1, which the library follows by its parent device and name. Once
// that is closed, an unbind and bind bring it back as counter0, which it follows too.
void Renumbered(const Library& L, const Pulser& P, const Stderr& Err) {
  const std::string Driver = "/sys/bus/platform/drivers/interrupt-cnt/";
  const std::string Name = PlatformDevice();
  const std::string Moved = "/sys/bus/counter/devices/counter1";
  Start(L, 0.5);
  P.Pulse(5);
  Check(L.ReadCounter(1) == 2.5, "five pulses read 2.5: " + Num(L.ReadCounter(1)));

  const int Held = ::open("/dev/counter0", O_RDONLY | O_CLOEXEC);
  Check(Held >= 0, "/dev/counter0 held open");
  Check(WriteFile(Driver + "unbind", Name), "unbound");
  Check(L.IsCardOK() == 0, "no card while unbound");
  Check(WriteFile(Driver + "bind", Name), "bound again");
  Check(::access(Moved.c_str(), F_OK) == 0 && ::access(Device, F_OK) != 0,
        "the device is counter1 now, counter0 being held");
  Check(L.IsCardOK() != 0, "IsCardOK once it is back as counter1");
  Check(Err.Says("zelkdrv: the card is back as " + Moved + " (\"" + Name +
                 "\", of /sys/devices/platform/" + Name + "), where it was " + Device),
        "stderr says where the card is now: " + Err.Text());
  const std::string Enable = ReadFile(Moved + "/count0/enable");
  Check(Enable == "1\n", "enable written again on counter1: " + Enable);
  P.Pulse(7);
  Check(L.ReadCounter(1) == 6.0, "seven more pulses read 6: " + Num(L.ReadCounter(1)));
  Check(L.CreateDriver(0) != 0, "Create Driver answers for the card under its new number");

  ::close(Held);
  Check(WriteFile(Driver + "unbind", Name), "unbound again");
  Check(L.IsCardOK() == 0 && L.LoadZelkIoCardChips(-1, 0, 0) == 0,
        "no card, and Clear says so, while unbound");
  Check(WriteFile(Driver + "bind", Name), "bound again");
  Check(::access(Device, F_OK) == 0, "the device is counter0 again");
  Check(L.IsCardOK() != 0, "IsCardOK once it is back as counter0");
  P.Pulse(4);
  Check(L.ReadCounter(1) == 2.0, "four pulses after Clear read 2: " + Num(L.ReadCounter(1)));
  Check(L.LoadZelkIoCardChips(-1, 0, 0) != 0 && L.ReadCounter(1) == 0.0,
        "Clear on counter0 again: reading 0");
}

void AsUser(const Library& L, const Pulser& P, const Stderr& Err, bool InGroup) {
  Start(L, 1.0);
  Check(L.IsCardOK() != 0, "IsCardOK as an ordinary user");
  const int32_t Raw = L.ReadCounterPhysValue(1);
  P.Pulse(3);
  const std::string Enable = std::string(Device) + "/count0/enable";
  if (InGroup) {
    Check(ReadFile(Enable) == "1\n", "EnableCounter wrote enable through the group's rights");
    Check(L.ReadCounter(1) == 3.0, "three pulses read 3: " + Num(L.ReadCounter(1)));
    Check(!Err.Says("disabled"), "no word of a disabled counter: " + Err.Text());
    return;
  }
  Check(ReadFile(Enable) == "0\n", "enable stays 0");
  Check(L.ReadCounter(1) == 0.0 && L.ReadCounterPhysValue(1) == Raw,
        "a disabled counter does not count, and still reads");
  Check(Err.Says("zelkdrv: the counter is disabled and does not count: " + Enable +
                 " reads 0 and this user may not write it; the udev rule "
                 "60-countertest-counter.rules"),
        "stderr says how to get the rights: " + Err.Text());
}

class FlexTimer {
public:
  FlexTimer() : FFd(::open("/dev/mem", O_RDWR | O_SYNC)) {
    void* Page = FFd < 0
                     ? MAP_FAILED
                     : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, FtmRegisters);
    FRegisters = Page == MAP_FAILED ? nullptr : static_cast<volatile uint32_t*>(Page);
  }
  bool Ok() const { return FRegisters != nullptr; }
  void Count(uint32_t Value) const { FRegisters[FtmCnt] = Value; }
  uint32_t Modulo() const { return FRegisters[FtmMod]; }

private:
  int FFd;
  volatile uint32_t* FRegisters;
};

void Narrow(const Library& L, const Stderr& Err) {
  const FlexTimer T;
  Check(T.Ok(), std::string("its registers mapped through /dev/mem") +
                    (T.Ok() ? "" : std::string(": ") + std::strerror(errno)));
  if (!T.Ok())
    return;
  char Mod[16];
  std::snprintf(Mod, sizeof Mod, "0x%X", T.Modulo());
  Check(T.Modulo() == 0xFFFF, std::string("ftm-quaddec set its modulo to 0xFFFF: ") + Mod);
  Check(::access((std::string(Ftm) + "/count0/ceiling").c_str(), F_OK) != 0 && errno == ENOENT,
        "ftm-quaddec shows no ceiling");

  L.CreateDriver(0);
  Check(L.IsCardOK() == 0 && Err.Says("no card: 2 counter devices present (counter0, counter1)"),
        "two devices and none chosen: no card, and says so: " + Err.Text());
  ::setenv("ZELKDRV_DEVICE", "counter1:count0", 1);
  T.Count(65530);
  Start(L, 0.5);
  Check(L.IsCardOK() != 0, "IsCardOK once counter1 is chosen");
  Check(Err.Says("zelkdrv: card: " + std::string(Ftm) +
                 " (\"PRP0001:01\"), driver ftm-quaddec, count0 as counter 1 (16 bits, as "
                 "ftm-quaddec counts)"),
        "the card is said with its width: " + Err.Text());
  const std::string Shown = ReadFile(std::string(Ftm) + "/count0/count");
  Check(Shown == "65530\n", "the driver shows the register as the count: " + Shown);

  // Across the top both ways, then below 0 and back.
  const struct {
    uint32_t Count;
    double Reading;
  } Steps[] = {{3, 4.5}, {65530, 0.0}, {0, 3.0}, {65535, 2.5}, {60000, -2765.0}, {100, 53.0}};
  for (const auto& S : Steps) {
    T.Count(S.Count);
    Check(L.ReadCounter(1) == S.Reading && L.ReadCounterPhysValue(1) == int32_t(S.Count),
          "count " + std::to_string(S.Count) + " reads " + Num(S.Reading) + ": " +
              Num(L.ReadCounter(1)) + ", raw " + std::to_string(L.ReadCounterPhysValue(1)));
  }

  // Turning at 60000 counts a second, a turn of the count a little over every second, with no
  // caller reading meanwhile: the library's own samples follow every turn.
  using Clock = std::chrono::steady_clock;
  uint64_t Moved = 0;
  uint32_t Count = 100;
  const auto Begin = Clock::now();
  auto Now = Begin;
  std::vector<std::pair<Clock::time_point, uint64_t>> Written;
  while ((Now = Clock::now()) - Begin < std::chrono::milliseconds(2500)) {
    const auto Due = uint64_t(std::chrono::duration<double>(Now - Begin).count() * 60000.0);
    Count = uint32_t((100 + Due) & 0xFFFF);
    T.Count(Count);
    Moved = Due;
    if (Written.empty() || Now - Written.back().first >= std::chrono::milliseconds(1))
      Written.emplace_back(Now, Due);
  }
  const double Speed = L.ReadCntSpeed(1);
  Check(L.ReadCounter(1) == 53.0 + 0.5 * double(Moved),
        "after " + std::to_string(Moved) + " counts it reads " + Num(53.0 + 0.5 * double(Moved)) +
            ": " + Num(L.ReadCounter(1)));
  auto Ref = Written.rbegin();
  while (Ref != Written.rend() &&
         Written.back().first - Ref->first < std::chrono::milliseconds(500))
    ++Ref;
  if (Ref == Written.rend())
    --Ref;
  const double Expected = 0.5 * double(Written.back().second - Ref->second) /
                          std::chrono::duration<double>(Written.back().first - Ref->first).count();
  Check(std::abs(Speed - Expected) <= 0.25 * Expected,
        "speed " + Num(Speed) + " against " + Num(Expected) + " from its own writes");
  Check(!Err.Says("cannot"), "nothing it cannot do: " + Err.Text());
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kernel_guest LIBRARY root|replug|renumber|user|group|narrow\n", stderr);
    return 2;
  }
  const std::string Mode = argv[2];
  const Pulser P;
  Check(P.Ok(), "/dev/port opened");
  if (Mode == "user" || Mode == "group") {
    const gid_t Groups[] = {Encoder};
    const bool Dropped = ::setgroups(Mode == "group" ? 1 : 0, Groups) == 0 &&
                         ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
    Check(Dropped && ::getuid() == Nobody, "running as nobody");
  }
  const Stderr Err;
  Library L{};
  if (!Load(argv[1], L))
    return 1;
  if (Mode == "root")
    AsRoot(L, P, Err);
  else if (Mode == "replug")
    Replugged(L, P, Err);
  else if (Mode == "renumber")
    Renumbered(L, P, Err);
  else if (Mode == "narrow")
    Narrow(L, Err);
  else
    AsUser(L, P, Err, Mode == "group");
  std::printf("%s: %d failed\n", Mode.c_str(), Failures);
  return Failures > 100 ? 100 : Failures;
}

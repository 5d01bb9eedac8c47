#include "sysfscounter.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zelkdrv {
namespace {

// A kernel count is at most 20 digits and a newline; anything longer is not a count.
constexpr std::size_t MaxText = 32;

// The number a kernel attribute shows: decimal digits and the newline sysfs ends them with.
std::optional<uint64_t> ParseCount(std::string_view Text) {
  if (!Text.empty() && Text.back() == '\n')
    Text.remove_suffix(1);
  uint64_t Value = 0;
  const char* End = Text.data() + Text.size();
  auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Ec != std::errc() || Ptr != End)
    return std::nullopt;
  return Value;
}

std::string Printable(std::string_view Text) {
  std::string Out;
  for (char C : Text.substr(0, MaxText))
    Out += C == '\n' ? std::string("\\n") : std::string(1, C >= ' ' && C < 127 ? C : '?');
  return Out;
}

std::string ReasonFor(int Error) {
  std::string Reason = std::strerror(Error);
  if (Error == EACCES || Error == EPERM)
    Reason += std::string("; ") + UdevRuleHint;
  return Reason;
}

constexpr int NotAFile = -2;

// An attribute opened without blocking; -1 with errno when it cannot be, NotAFile when it is no
// regular file, as every attribute sysfs shows is: a folder named by the user might hold a pipe,
// or a device whose opening does something, where an attribute belongs.
int OpenAttribute(const std::string& Path, int Flags) {
  struct stat St;
  const int Found = (Flags & O_NOFOLLOW) ? ::lstat(Path.c_str(), &St) : ::stat(Path.c_str(), &St);
  // A link that must not be followed fails to open, as it should.
  if (Found == 0 && !S_ISREG(St.st_mode) && !S_ISLNK(St.st_mode))
    return NotAFile;
  const int Fd = ::open(Path.c_str(), Flags | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    return -1;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return NotAFile;
  }
  return Fd;
}

} // namespace

std::optional<std::string> ReadLine(const std::string& Path, bool* NotFile) {
  const int Fd = OpenAttribute(Path, O_RDONLY);
  if (Fd == NotAFile && NotFile != nullptr)
    *NotFile = true;
  if (Fd < 0)
    return std::nullopt;
  char Buf[256];
  const ssize_t N = ::pread(Fd, Buf, sizeof Buf, 0);
  ::close(Fd);
  if (N < 0)
    return std::nullopt;
  std::string Text(Buf, static_cast<std::size_t>(N));
  return Text.substr(0, Text.find('\n'));
}

SysfsCounter::SysfsCounter(std::string Folder, Clock Now, std::ostream& Err)
    : FFolder(std::move(Folder)), FNow(std::move(Now)), FErr(Err) {
  for (std::size_t I = 0; I < FCounts.size(); ++I)
    FCounts[I].Dir = FFolder + "/count" + std::to_string(I);
}

SysfsCounter::~SysfsCounter() {
  Close();
}

void SysfsCounter::Close() {
  for (Count& C : FCounts) {
    if (C.Value >= 0)
      ::close(C.Value);
    if (C.Enable >= 0)
      ::close(C.Enable);
    C.Value = C.Enable = -1;
    C.Exists = false;
  }
}

bool SysfsCounter::OpenCount(Count& C, bool Required, std::string& Why) {
  const std::string Path = C.Dir + "/count";
  C.Value = OpenAttribute(Path, O_RDONLY);
  if (C.Value == NotAFile) {
    Why = Path + ": not an attribute file";
    C.Value = -1;
    return false;
  }
  if (C.Value < 0) {
    if (Required || errno != ENOENT)
      Why = Path + ": " + ReasonFor(errno);
    return false;
  }
  C.Exists = true;

  // Without the right to write enable the counter can still be read. Written only where it is
  // a file of its own, never through a link.
  const std::string EnablePath = C.Dir + "/enable";
  C.Enable = OpenAttribute(EnablePath, O_RDWR | O_NOFOLLOW);
  C.EnableWritable = C.Enable >= 0;
  if (C.Enable == -1 && (errno == EACCES || errno == EPERM || errno == EROFS))
    C.Enable = OpenAttribute(EnablePath, O_RDONLY | O_NOFOLLOW);
  C.EnableNotFile = C.Enable == NotAFile;
  if (C.EnableNotFile)
    C.Enable = -1;

  // A count wraps at its ceiling when it has one; else only its low 32 bits are taken as
  // moving smoothly, since a driver may show a signed 32-bit count sign-extended. A ceiling at
  // the floor, as an unconfigured one may read, would let nothing move: it is no ceiling.
  C.Bounded = false;
  C.Floor = 0;
  C.Modulus = uint64_t{1} << 32;
  std::string NoCeiling;
  bool CeilingNotFile = false, FloorNotFile = false;
  if (auto Ceiling = ReadLine(C.Dir + "/ceiling", &CeilingNotFile)) {
    const auto Top = ParseCount(*Ceiling);
    const auto FloorText = ReadLine(C.Dir + "/floor", &FloorNotFile);
    const auto Bottom = FloorText ? ParseCount(*FloorText) : std::optional<uint64_t>(0);
    if (FloorNotFile) {
      NoCeiling = C.Dir + "/floor: not an attribute file";
    } else if (Top && Bottom && *Top > *Bottom) {
      C.Bounded = true;
      C.Floor = *Bottom;
      C.Modulus = *Top - *Bottom + 1; // 0 stands for 2^64
    } else {
      NoCeiling = C.Dir + "/ceiling \"" + Printable(*Ceiling) + "\" is no ceiling above the floor";
    }
  } else if (CeilingNotFile) {
    NoCeiling = C.Dir + "/ceiling: not an attribute file";
  }
  // Not again on every Clear, only after a good ceiling in between.
  if (!NoCeiling.empty() && !C.SaidCeiling)
    FErr << "zelkdrv: " << NoCeiling << "; taking the count's low 32 bits\n";
  C.SaidCeiling = !NoCeiling.empty();
  return true;
}

bool SysfsCounter::Open(std::string& Why) {
  Close();
  if (!OpenCount(FCounts[0], true, Why)) {
    Close();
    return false;
  }
  std::string Second;
  Count& Two = FCounts[1];
  if (!OpenCount(Two, false, Second) && !Second.empty() && !Two.SaidUnreadable)
    FErr << "zelkdrv: counter 2 reads 0: " << Second << '\n';
  Two.SaidUnreadable = !Second.empty();
  FGone = false;
  ++FEpoch;
  return true;
}

std::string SysfsCounter::Describe() const {
  std::string Text = FFolder;
  if (auto Name = ReadLine(FFolder + "/name"))
    Text += " (\"" + *Name + "\")";
  Text += ", count0 as counter 1";
  Text += FCounts[1].Exists ? ", count1 as counter 2" : ", no count1 (counter 2 reads 0)";
  if (!FCounts[0].Bounded)
    Text += "; count0 has no ceiling, its low 32 bits wrap";
  return Text;
}

// Said once until the card is back, however often a Clear finds it still gone.
void SysfsCounter::MarkGone(const std::string& Why) {
  Close();
  if (FGone)
    return;
  FGone = true;
  FErr << "zelkdrv: the card has gone (" << Why << "); the last reading holds meanwhile\n";
  // What the device that comes back is like is said afresh.
  for (Count& C : FCounts)
    C.SaidGarbage = C.SaidDisabled = C.SaidEnableFailed = C.SaidCeiling = C.SaidUnreadable =
        C.SaidReadFailed = false;
}

bool SysfsCounter::TryReopen() {
  std::string Why;
  if (!Open(Why)) {
    Close();
    FGone = true;
    return false;
  }
  FErr << "zelkdrv: the card " << FFolder << " is back; the reading goes on from its count\n";
  EnableAsAsked();
  return true;
}

void SysfsCounter::EnableAsAsked() {
  for (Count& C : FCounts)
    if (C.Wanted)
      SetEnable(C, *C.Wanted);
}

ReadResult SysfsCounter::Read(int32_t Counter, Sample& Out) {
  if (Counter < 1 || Counter > int32_t(FCounts.size()))
    return ReadResult::Bad;
  if (FGone && !TryReopen())
    return ReadResult::Gone;
  Count& C = FCounts[Counter - 1];
  if (!C.Exists) {
    Out = Sample{};
    Out.Time = FNow();
    Out.Epoch = FEpoch;
    return ReadResult::Good;
  }

  char Buf[MaxText];
  const ssize_t N = ::pread(C.Value, Buf, sizeof Buf, 0);
  const auto Time = FNow();
  // Named only in messages: no string is made on a good read.
  const auto Path = [&C] { return C.Dir + "/count"; };
  if (N < 0) {
    const int Error = errno;
    if (Error == EINTR || Error == EAGAIN)
      return ReadResult::Bad;
    // A removed device answers ENODEV; any other failure is the driver's, on a device that is
    // still there.
    if (Error == ENODEV || Error == ENOENT || Error == ENXIO) {
      MarkGone(Path() + ": " + std::strerror(Error));
      return ReadResult::Gone;
    }
    if (!C.SaidReadFailed)
      FErr << "zelkdrv: " << Path() << " cannot be read (" << std::strerror(Error)
           << "); the last reading holds\n";
    C.SaidReadFailed = true;
    return ReadResult::Bad;
  }
  // A file system that keeps a removed file readable through an open descriptor: the device's
  // folder has gone all the same.
  struct stat St;
  if (::fstat(C.Value, &St) == 0 && St.st_nlink == 0) {
    MarkGone(Path() + ": removed");
    return ReadResult::Gone;
  }
  const std::string_view Text(Buf, static_cast<std::size_t>(N));
  const auto Value = ParseCount(Text);
  if (!Value || N == ssize_t(sizeof Buf)) {
    if (!C.SaidGarbage)
      FErr << "zelkdrv: " << Path() << " holds no count (\"" << Printable(Text)
           << "\"); the last reading holds\n";
    C.SaidGarbage = true;
    return ReadResult::Bad;
  }
  C.SaidGarbage = C.SaidReadFailed = false;
  Out.Count = *Value;
  Out.Floor = C.Floor;
  Out.Modulus = C.Modulus;
  Out.Raw = static_cast<int32_t>(static_cast<uint32_t>(*Value));
  Out.Time = Time;
  Out.Epoch = FEpoch;
  return ReadResult::Good;
}

void SysfsCounter::SetEnable(Count& C, bool Enable) {
  const std::string Path = C.Dir + "/enable";
  if (C.Exists && C.EnableNotFile && !C.SaidEnableFailed) {
    FErr << "zelkdrv: cannot write " << Path << ": not an attribute file\n";
    C.SaidEnableFailed = true;
  }
  if (!C.Exists || C.Enable < 0)
    return;
  if (C.EnableWritable) {
    const char* Text = Enable ? "1\n" : "0\n";
    if (::pwrite(C.Enable, Text, 2, 0) == 2)
      return;
    if (!C.SaidEnableFailed)
      FErr << "zelkdrv: cannot write " << Path << ": " << ReasonFor(errno) << '\n';
    C.SaidEnableFailed = true;
    return;
  }
  char Buf[MaxText];
  const ssize_t N = ::pread(C.Enable, Buf, sizeof Buf, 0);
  const auto Value = N > 0 ? ParseCount(std::string_view(Buf, std::size_t(N))) : std::nullopt;
  if (Enable && Value == uint64_t{0} && !C.SaidDisabled) {
    FErr << "zelkdrv: the counter is disabled and does not count: " << Path
         << " reads 0 and this user may not write it; " << UdevRuleHint << '\n';
    C.SaidDisabled = true;
  }
}

// Asked while the device is gone, it is written when the device is back.
void SysfsCounter::EnableCounter(int32_t Counter, bool Enable) {
  if (Counter < 1 || Counter > int32_t(FCounts.size()))
    return;
  Count& C = FCounts[Counter - 1];
  C.Wanted = Enable;
  if (!FGone)
    SetEnable(C, Enable);
}

// A counter device has no inputs and outputs of its own beside its counts.
void SysfsCounter::EnableIO(bool Enable) {
  for (Count& C : FCounts) {
    C.Wanted = Enable;
    if (!FGone)
      SetEnable(C, Enable);
  }
}

void SysfsCounter::Reload() {
  if (FGone) {
    TryReopen();
    return;
  }
  std::string Why;
  if (!Open(Why)) {
    MarkGone(Why);
    return;
  }
  EnableAsAsked();
}

} // namespace zelkdrv

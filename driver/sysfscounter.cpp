#include "sysfscounter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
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

// Why a file could not be opened or read, and for a want of rights, what grants them.
std::string ReasonFor(int Error, const char* Grants) {
  if (Error == NotAFile)
    return "not an attribute file";
  std::string Reason = std::strerror(Error);
  if (Error == EACCES || Error == EPERM)
    Reason += std::string("; ") + Grants;
  return Reason;
}

// Why a write of enable was refused, and what lets it through.
std::string Refusal(int Error) {
  if (Error == EBUSY)
    return std::string(std::strerror(Error)) +
           ": the driver holds the count for another use (rz-mtu3-cnt while a PWM has its "
           "channel); it is written once that use lets it go";
  return ReasonFor(Error, UdevRuleHint);
}

// A refused write of enable is tried again after this, doubling up to once every LongestRetry.
constexpr std::chrono::milliseconds FirstRetry{100};
constexpr std::chrono::seconds LongestRetry{5};

std::string Quoted(const std::optional<std::string>& Name) {
  return Name ? "\"" + *Name + "\"" : std::string("without a name");
}

std::string Top(int Bits) {
  return std::to_string(Bits == 64 ? ~uint64_t{0} : (uint64_t{1} << Bits) - 1);
}

} // namespace

CountWidth WidthOf(Files& F, const std::string& Dir, unsigned Number, const Parent& P,
                   const CountChoice& Choice) {
  CountWidth W;
  // What is wrong with the ceiling, where it is there but of no use; said with the width taken
  // instead.
  std::string Unusable;
  bool AtZero = false;
  int CeilingError = 0;
  if (const auto Ceiling = ReadLine(F, Dir + "/ceiling", &CeilingError)) {
    int FloorError = 0;
    const auto FloorText = ReadLine(F, Dir + "/floor", &FloorError);
    const auto Ceil = ParseCount(*Ceiling);
    const auto Floor = FloorText              ? ParseCount(*FloorText)
                       : FloorError == ENOENT ? std::optional<uint64_t>(0)
                                              : std::nullopt;
    if (!FloorText && FloorError != ENOENT) {
      Unusable = Dir + "/floor: " + ReasonFor(FloorError, ReadRightsHint);
    } else if (Ceil && Floor && *Ceil > *Floor) {
      W.Bounded = true;
      W.Floor = *Floor;
      W.Modulus = *Ceil - *Floor + 1; // 0 stands for 2^64
      W.Shown = "ceiling " + std::to_string(*Ceil) +
                (*Floor > 0 ? ", floor " + std::to_string(*Floor) : std::string());
      return W;
    } else if (Ceil == uint64_t{0}) {
      AtZero = true;
    } else {
      Unusable = Dir + "/ceiling \"" + Printable(*Ceiling) + "\" is no ceiling above the floor";
    }
  } else if (CeilingError != ENOENT) {
    Unusable = Dir + "/ceiling: " + ReasonFor(CeilingError, ReadRightsHint);
  }

  int Bits = 32;
  if (Choice.Bits) {
    Bits = *Choice.Bits;
    W.Shown = std::to_string(Bits) + " bits, as " + Choice.BitsSource + " sets";
  } else if (const auto Known = KnownWidth(P, Number)) {
    Bits = *Known;
    W.Shown = std::to_string(Bits) + " bits, as " + P.Driver + " counts";
  } else {
    W.Shown = "its low 32 bits: no ceiling, and a width not known, which bits = N sets";
  }
  W.Modulus = Bits == 64 ? 0 : uint64_t{1} << Bits;
  if (AtZero)
    W.Problem = Dir + "/ceiling is 0: the device wraps the count at 0, so it counts nothing " +
                "until a ceiling is written (as root: echo " + Top(Bits) + " > " + Dir +
                "/ceiling, then Clear); meanwhile its " + std::to_string(Bits) + " bits are taken";
  else if (!Unusable.empty())
    W.Problem = Unusable + "; taking its " + std::to_string(Bits) + " bits";
  return W;
}

SysfsCounter::SysfsCounter(const CardChoice& Choice, Clock Now, Messages& Say, Files& F)
    : FFolder(Choice.Folder), FDevices(Choice.Devices), FChoice(Choice.Counts),
      FNow(std::move(Now)), FSay(Say), FFiles(F), FSaidFolder(Choice.Folder) {
  FCounts[0].Number = FChoice.First;
  FCounts[1].Number = FChoice.Second.value_or(FChoice.First + 1);
  FCounts[1].Named = FChoice.Second.has_value();
  MoveTo(FFolder);
}

SysfsCounter::~SysfsCounter() {
  Close();
}

void SysfsCounter::Close() {
  for (Count& C : FCounts) {
    if (C.Value >= 0)
      FFiles.Close(C.Value);
    if (C.Enable >= 0)
      FFiles.Close(C.Enable);
    C.Value = C.Enable = -1;
    C.Exists = false;
  }
}

void SysfsCounter::MoveTo(const std::string& Folder) {
  FFolder = Folder;
  for (Count& C : FCounts)
    C.Dir = FFolder + "/count" + std::to_string(C.Number);
}

SysfsCounter::Identity SysfsCounter::IdentityOf(const std::string& Folder) const {
  Identity Id;
  char Real[PATH_MAX];
  if (::realpath(Folder.c_str(), Real) == nullptr)
    return Id;
  const std::string_view Path(Real);
  Id.Parent = std::string(Path.substr(0, Path.rfind('/')));
  Id.Name = ReadLine(FFiles, Folder + "/name");
  return Id;
}

// Devices of the card's parent and name other than the card's own folder, the card's folder
// last: a device that comes back under another number is found there; another device at the
// card's number, one of its parent by another name, or more than one that could be the card (or
// one that was there beside the card all along) is never taken, and said once the search found
// nothing else.
std::optional<std::string> SysfsCounter::Find(std::chrono::nanoseconds Time) {
  std::string OtherLine, OtherNameLine;
  const auto Is = [&](const std::string& Folder) {
    const Identity Id = IdentityOf(Folder);
    if (Id.Parent.empty())
      return false;
    if (Id.Parent != FIdentity.Parent) {
      // Another device took the number; any other device elsewhere is none of the card's.
      if (Folder == FFolder)
        OtherLine =
            Folder + " is another device now, of " + Id.Parent + ", not of " + FIdentity.Parent;
      return false;
    }
    if (Id.Name != FIdentity.Name) {
      OtherNameLine = Folder + " belongs to the card's device " + Id.Parent + " but is named " +
                      Quoted(Id.Name) + ", not " + Quoted(FIdentity.Name);
      return false;
    }
    return true;
  };
  std::optional<std::string> Found;
  std::vector<std::string> Others;
  if (Is(FFolder)) {
    Found = FFolder;
  } else {
    for (const std::string& Name : CounterDevicesIn(FDevices))
      if (const std::string Folder = FDevices + "/" + Name; Folder != FFolder && Is(Folder))
        Others.push_back(Folder);
    // A twin of the card's (the same parent and name) that was there beside it cannot be told
    // from it; nor can two that come at once.
    bool Twin = Others.size() > 1;
    for (const std::string& Folder : Others)
      Twin |= std::find(FTwins.begin(), FTwins.end(), Folder) != FTwins.end();
    if (Twin)
      FAmbiguous.Came(FSay, Time, [&] {
        return std::to_string(Others.size()) + " counter device" +
               (Others.size() == 1 ? " is" : "s are") + " of " + FIdentity.Parent + " and named " +
               Quoted(FIdentity.Name) + " like the card (" + Others.front() +
               (Others.size() > 1 ? ", ..." : "") +
               "), and the card could be none of them: none is taken, and the card stays gone; "
               "the program started again chooses afresh";
      });
    else if (Others.size() == 1)
      Found = Others.front();
  }
  if (Found) {
    FAmbiguous.Went(FSay, Time);
    OtherLine.clear();
    OtherNameLine.clear();
  }
  const char* const NotTaken =
      ": not taken as the card, which stays gone; the program started again chooses afresh";
  if (OtherLine.empty())
    FOther.Went(FSay, Time);
  else
    FOther.Came(FSay, Time, [&] { return OtherLine + NotTaken; });
  if (OtherNameLine.empty())
    FOtherName.Went(FSay, Time);
  else
    FOtherName.Came(FSay, Time, [&] { return OtherNameLine + NotTaken; });
  return Found;
}

// The other devices of the card's parent and name, beside it now.
std::vector<std::string> SysfsCounter::TwinsOf(const std::string& Folder) const {
  std::vector<std::string> Twins;
  for (const std::string& Name : CounterDevicesIn(FDevices)) {
    const std::string Other = FDevices + "/" + Name;
    if (Other == Folder)
      continue;
    const Identity Id = IdentityOf(Other);
    if (Id.Parent == FIdentity.Parent && Id.Name == FIdentity.Name)
      Twins.push_back(Other);
  }
  return Twins;
}

bool SysfsCounter::OpenCount(Count& C, bool Required, std::string& Why) {
  const std::string Path = C.Dir + "/count";
  C.Value = OpenAttribute(FFiles, Path, O_RDONLY);
  if (C.Value < 0) {
    const int Error = C.Value == NotAFile ? NotAFile : errno;
    C.Value = -1;
    if (Required || Error != ENOENT)
      Why = Path + ": " + ReasonFor(Error, ReadRightsHint);
    return false;
  }
  C.Exists = true;

  OpenEnable(C);
  C.Settled = false;
  // A device opened afresh is written at once.
  C.Retry = C.NextTry = {};

  C.Width = WidthOf(FFiles, C.Dir, C.Number, FParent, FChoice);
  // Not again on every Clear.
  const auto Time = FNow();
  if (C.Width.Problem.empty())
    C.Ceiling.Went(FSay, Time);
  else
    C.Ceiling.Came(FSay, Time, [&C] { return C.Width.Problem; });
  return true;
}

// Without the right to write enable the counter can still be read. Written only where it is a
// file of its own, never through a link.
void SysfsCounter::OpenEnable(Count& C) {
  const std::string Path = C.Dir + "/enable";
  int Fd = OpenAttribute(FFiles, Path, O_RDWR | O_NOFOLLOW);
  C.EnableWritable = Fd >= 0;
  if (Fd == -1 && (errno == EACCES || errno == EPERM || errno == EROFS))
    Fd = OpenAttribute(FFiles, Path, O_RDONLY | O_NOFOLLOW);
  C.EnableError = Fd >= 0 ? 0 : Fd == NotAFile ? NotAFile : errno;
  if (Fd < 0)
    return;
  if (C.Enable >= 0)
    FFiles.Close(C.Enable);
  C.Enable = Fd;
}

bool SysfsCounter::Open(std::string& Why) {
  FIdentity = IdentityOf(FFolder);
  FTwins = TwinsOf(FFolder);
  return OpenHere(Why);
}

// Half open is no state to sample: whatever throws on the way leaves the device closed and to
// be opened again.
bool SysfsCounter::OpenHere(std::string& Why) {
  try {
    Close();
    FParent = ParentOf(FFiles, FFolder);
    if (!OpenCount(FCounts[0], true, Why)) {
      Close();
      return false;
    }
    std::string Second;
    Count& Two = FCounts[1];
    if (!OpenCount(Two, Two.Named, Second) && !Second.empty())
      Two.Unusable.Came(FSay, FNow(), [&] { return "counter 2 reads 0: " + Second; });
    else
      Two.Unusable.Went(FSay, FNow());
  } catch (...) {
    Close();
    FGone = true;
    throw;
  }
  FGone = false;
  ++FEpoch;
  return true;
}

std::string SysfsCounter::Describe() const {
  std::string Text = FFolder;
  if (auto Name = ReadLine(FFiles, FFolder + "/name"))
    Text += " (\"" + *Name + "\")";
  Text += ", driver " + (FParent.Driver.empty() ? std::string("unknown") : FParent.Driver);
  const std::string One = "count" + std::to_string(FCounts[0].Number);
  const std::string Two = "count" + std::to_string(FCounts[1].Number);
  Text += ", " + One + " as counter 1 (" + FCounts[0].Width.Shown + ")";
  if (FCounts[1].Exists)
    Text += ", " + Two + " as counter 2 (" + FCounts[1].Width.Shown + ")";
  else
    Text += ", no " + Two + " (counter 2 reads 0)";
  return Text;
}

// Gone before anything is said: a message that cannot be made must not leave the counts
// closed as if they read 0.
void SysfsCounter::MarkGone(std::chrono::nanoseconds Time, const std::string& Why) {
  Close();
  FGone = true;
  FGoneNotice.Came(FSay, Time, [&Why] {
    return "the card has gone (" + Why + "); the last reading holds meanwhile";
  });
}

std::string SysfsCounter::BackLine() {
  std::string Line;
  if (FFolder == FSaidFolder) {
    Line = "the card " + FFolder + " is back";
  } else {
    Line = "the card is back as " + FFolder + " (" +
           (FIdentity.Name ? "\"" + *FIdentity.Name + "\", " : std::string()) + "of " +
           FIdentity.Parent + "), where it was " + FSaidFolder;
    FSaidFolder = FFolder;
  }
  return Line + "; the reading goes on from its count";
}

bool SysfsCounter::Reopen() {
  const auto Time = FNow();
  std::string Why;
  if (const auto Folder = Find(Time)) {
    if (*Folder != FFolder)
      MoveTo(*Folder);
    if (OpenHere(Why)) {
      FGoneNotice.Went(FSay, Time, [this] { return BackLine(); });
      EnableAsAsked();
      return true;
    }
  } else {
    Why = "no counter device of " + FIdentity.Parent + " named " + Quoted(FIdentity.Name) + " in " +
          FDevices;
  }
  MarkGone(Time, Why);
  return false;
}

void SysfsCounter::EnableAsAsked() {
  for (Count& C : FCounts)
    Settle(C);
}

bool SysfsCounter::StillThere(const Count& C) const {
  struct stat Held, Named;
  return ::fstat(C.Value, &Held) == 0 && Held.st_nlink > 0 &&
         ::stat((C.Dir + "/count").c_str(), &Named) == 0 && Held.st_dev == Named.st_dev &&
         Held.st_ino == Named.st_ino;
}

ReadResult SysfsCounter::Read(int32_t Counter, Sample& Out) {
  if (Counter < 1 || Counter > int32_t(FCounts.size()))
    return ReadResult::Bad;
  if (FGone && !Reopen())
    return ReadResult::Gone;
  Count& C = FCounts[Counter - 1];
  if (!C.Exists) {
    Out = Sample{};
    Out.Time = FNow();
    Out.Epoch = FEpoch;
    return ReadResult::Good;
  }

  char Buf[MaxText];
  const ssize_t N = FFiles.Read(C.Value, Buf, sizeof Buf);
  const int Error = errno;
  const auto Time = FNow();
  // Named only in messages: no string is made on a good read.
  const auto Path = [&C] { return C.Dir + "/count"; };
  if (N < 0) {
    if (Error == EINTR || Error == EAGAIN)
      return ReadResult::Bad;
    // A removed device answers ENODEV; where its file is still there, the failure is the
    // driver's, on a device that has not gone.
    if ((Error == ENODEV || Error == ENOENT || Error == ENXIO) && !StillThere(C)) {
      MarkGone(Time, Path() + ": " + std::strerror(Error));
      return ReadResult::Gone;
    }
    C.ReadFailed.Came(FSay, Time, [&] {
      return Path() + " cannot be read (" + std::strerror(Error) + "); the last reading holds";
    });
    return ReadResult::Bad;
  }
  C.ReadFailed.Went(FSay, Time);
  // A file system that keeps a removed file readable through an open descriptor: the device's
  // folder has gone all the same.
  struct stat St;
  if (::fstat(C.Value, &St) == 0 && St.st_nlink == 0) {
    MarkGone(Time, Path() + ": removed");
    return ReadResult::Gone;
  }
  FGoneNotice.Went(FSay, Time, [this] { return BackLine(); });
  const std::string_view Text(Buf, static_cast<std::size_t>(N));
  const auto Value = ParseCount(Text);
  if (!Value || N == ssize_t(sizeof Buf)) {
    C.Garbage.Came(FSay, Time, [&] {
      return Path() + " holds no count (\"" + Printable(Text) + "\"); the last reading holds";
    });
    return ReadResult::Bad;
  }
  C.Garbage.Went(FSay, Time);
  Out.Count = *Value;
  Out.Floor = C.Width.Floor;
  Out.Modulus = C.Width.Modulus;
  Out.Raw = static_cast<int32_t>(static_cast<uint32_t>(*Value));
  Out.Time = Time;
  Out.Epoch = FEpoch;
  return ReadResult::Good;
}

void SysfsCounter::Settle(Count& C) {
  // Without an enable the count always counts.
  if (!C.Exists || !C.Wanted || C.EnableError == ENOENT)
    return;
  const auto Time = FNow();
  // A refused write is tried again later and later.
  if (Time < C.NextTry)
    return;
  const bool Want = *C.Wanted;
  // Named only in messages: no string is made at a sample that finds enable as asked.
  const auto Path = [&C] { return C.Dir + "/enable"; };
  const auto Cannot = [&](auto&& Line) { C.NotAsAsked.Came(FSay, Time, Line); };
  // Anything but a regular file stays unopened until the device is opened again; any other
  // failure (the rights) is tried again.
  if (C.Enable < 0 && C.EnableError != NotAFile)
    OpenEnable(C);
  if (C.EnableError == ENOENT)
    return;
  if (C.EnableError == NotAFile)
    return Cannot([&] { return "cannot write " + Path() + ": not an attribute file"; });

  // What it reads, 0 or 1; written only where it reads the other, so it must be read first.
  int Reads = -1;
  std::string Unreadable;
  if (C.Enable < 0) {
    Unreadable = ReasonFor(C.EnableError, ReadRightsHint);
  } else {
    char Buf[MaxText];
    const ssize_t N = FFiles.Read(C.Enable, Buf, sizeof Buf);
    const int Error = errno;
    const std::string_view Text(Buf, std::size_t(N > 0 ? N : 0));
    if (const auto Value = ParseCount(Text); N > 0 && Value && *Value <= 1)
      Reads = int(*Value);
    else
      Unreadable = N < 0 ? ReasonFor(Error, ReadRightsHint) : "\"" + Printable(Text) + "\"";
  }
  if (Reads < 0)
    return Cannot([&] {
      return "cannot read " + Path() + " (" + Unreadable + "), so the counter may stand " +
             (Want ? "disabled" : "enabled") + "; tried again at each sample";
    });

  if (Reads != int(Want)) {
    int Error = 0;
    if (!C.EnableWritable) {
      // The rights may have come since.
      const int Fd = OpenAttribute(FFiles, Path(), O_RDWR | O_NOFOLLOW);
      if (Fd >= 0) {
        FFiles.Close(C.Enable);
        C.Enable = Fd;
        C.EnableWritable = true;
      } else {
        Error = Fd == NotAFile ? NotAFile : errno;
      }
    }
    if (C.EnableWritable && FFiles.Write(C.Enable, Want ? "1\n" : "0\n", 2) != 2)
      Error = errno;
    if (Error != 0) {
      C.Retry = C.Retry == std::chrono::nanoseconds{}
                    ? std::chrono::nanoseconds(FirstRetry)
                    : std::min<std::chrono::nanoseconds>(2 * C.Retry, LongestRetry);
      C.NextTry = Time + C.Retry;
      if (Want && Reads == 0 && (Error == EACCES || Error == EPERM))
        return Cannot([&] {
          return "the counter is disabled and does not count: " + Path() +
                 " reads 0 and this user may not write it; " + UdevRuleHint +
                 "; it is written as soon as it may be, tried again at longest every " +
                 std::to_string(LongestRetry.count()) + " s";
        });
      return Cannot([&] {
        return "cannot write " + std::to_string(Want) + " to " + Path() + ": " + Refusal(Error) +
               "; tried again at longest every " + std::to_string(LongestRetry.count()) +
               " s while it reads otherwise";
      });
    }
    C.Retry = C.NextTry = {};
    // Once it has held what was asked, a change is another's: the counts meanwhile are lost.
    if (C.Settled)
      C.ChangedElsewhere.Came(FSay, Time, [&] {
        return Path() + " reads " + std::to_string(Reads) + ", not the " + std::to_string(Want) +
               " asked for: something else changed it; written again";
      });
  } else {
    C.ChangedElsewhere.Went(FSay, Time);
  }
  C.NotAsAsked.Went(FSay, Time, [&] {
    return Path() + " is " + std::to_string(Want) + " now: the counter " +
           (Want ? "counts" : "stands still");
  });
  C.Settled = true;
}

void SysfsCounter::Ask(Count& C, bool Enable) {
  // Another value asked for is tried at once.
  if (C.Wanted != Enable) {
    C.Settled = false;
    C.Retry = C.NextTry = {};
  }
  C.Wanted = Enable;
  // Asked while the device is gone, it is written when the device is back.
  if (!FGone)
    Settle(C);
}

void SysfsCounter::EnableCounter(int32_t Counter, bool Enable) {
  if (Counter >= 1 && Counter <= int32_t(FCounts.size()))
    Ask(FCounts[Counter - 1], Enable);
}

// A counter device has no inputs and outputs of its own beside its counts.
void SysfsCounter::EnableIO(bool Enable) {
  for (Count& C : FCounts)
    Ask(C, Enable);
}

void SysfsCounter::KeepAsAsked() {
  if (!FGone)
    EnableAsAsked();
}

void SysfsCounter::Reload() {
  Reopen();
}

} // namespace zelkdrv

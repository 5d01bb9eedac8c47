#include "inifiles.h"

#include "profile.h"
#include "sysutils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor it holds when it goes out of scope, on every path out of a write.
class Fd {
public:
  explicit Fd(int D = -1) : D_(D) {}
  Fd(Fd&& Other) noexcept : D_(Other.D_) { Other.D_ = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& Other) noexcept {
    std::swap(D_, Other.D_);
    return *this;
  }
  ~Fd() {
    if (D_ >= 0)
      ::close(D_);
  }
  int Get() const { return D_; }
  bool Valid() const { return D_ >= 0; }
  // Closes now and reports whether the close succeeded: a deferred write error of the file
  // system shows up here.
  bool Close() {
    int D = D_;
    D_ = -1;
    return ::close(D) == 0;
  }

private:
  int D_;
};

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO standing where the file should be
// from blocking the program; such a file is refused right after.
Fd OpenRegular(const std::string& Path, struct stat& St) {
  Fd F(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!F.Valid())
    return F;
  if (::fstat(F.Get(), &St) != 0 || !S_ISREG(St.st_mode)) {
    F.Close();
    errno = EINVAL;
  }
  return F;
}

// Reserving the size the file has now keeps a read to one buffer of the file's size, instead
// of the doubling growth of appends.
bool ReadAll(int D, const struct stat& St, std::string& Out) {
  if (St.st_size > 0)
    Out.reserve(static_cast<std::size_t>(St.st_size));
  char Buf[16384];
  for (;;) {
    ssize_t N = ::read(D, Buf, sizeof Buf);
    if (N > 0)
      Out.append(Buf, static_cast<std::size_t>(N));
    else if (N == 0)
      return true;
    else if (errno != EINTR)
      return false;
  }
}

bool WriteAll(int D, const std::string& Data) {
  std::size_t Done = 0;
  while (Done < Data.size()) {
    ssize_t N = ::write(D, Data.data() + Done, Data.size() - Done);
    if (N > 0)
      Done += static_cast<std::size_t>(N);
    else if (N < 0 && errno != EINTR)
      return false;
  }
  return true;
}

// Follows symbolic links to the file they name, so that a write replaces the target and leaves
// the link in place. A dangling link gives its missing target, which the write then creates.
std::optional<std::string> ResolveLinks(std::string Path) {
  for (int Hops = 0; Hops < 40; ++Hops) {
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
      return Path;
    std::string Target(static_cast<std::size_t>(St.st_size > 0 ? St.st_size : 4096) + 1, '\0');
    ssize_t N = ::readlink(Path.c_str(), Target.data(), Target.size());
    if (N < 0 || static_cast<std::size_t>(N) >= Target.size())
      return std::nullopt;
    Target.resize(static_cast<std::size_t>(N));
    std::size_t Slash = Path.rfind('/');
    if (!Target.empty() && Target.front() != '/' && Slash != std::string::npos)
      Target = Path.substr(0, Slash + 1) + Target;
    Path = std::move(Target);
  }
  return std::nullopt;
}

// The folder with its trailing slash, so that a name can be appended to it; "./" for a bare
// name.
std::string FolderOf(const std::string& Path) {
  std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string("./") : Path.substr(0, Slash + 1);
}

std::string BaseOf(const std::string& Path) {
  std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Every write of a file named Base makes its new text in a temporary file whose name is this
// prefix and eight lowercase hexadecimal digits, so that one a killed write left behind can be
// told from anything else in the folder. Base is cut to leave room within the name limit.
std::string TempPrefix(const std::string& Base) {
  std::string Prefix(1, '.');
  Prefix.append(Base, 0, 200).append(".writing-");
  return Prefix;
}

constexpr std::size_t TempSuffixLength = 8;

bool IsTempName(std::string_view Name, std::string_view Prefix) {
  if (Name.size() != Prefix.size() + TempSuffixLength || !Name.starts_with(Prefix))
    return false;
  for (const char C : Name.substr(Prefix.size()))
    if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
      return false;
  return true;
}

// How long a write waits for another one of the same file before it gives up and reports the
// failure: a write takes milliseconds, so a lock held this long belongs to a stuck process.
constexpr std::chrono::seconds LockTimeout(5);

using Clock = std::chrono::steady_clock;

// The pauses of a write that waits for another: a little longer each time, up to 20 ms.
class Backoff {
public:
  Backoff() : Deadline_(Clock::now() + LockTimeout) {}
  // Waits once; false, without waiting, once the time for the whole write is up.
  bool Wait() {
    if (Clock::now() >= Deadline_)
      return false;
    std::this_thread::sleep_for(Pause_);
    Pause_ = std::min(2 * Pause_, std::chrono::milliseconds(20));
    return true;
  }

private:
  Clock::time_point Deadline_;
  std::chrono::milliseconds Pause_{1};
};

// The INI file opened for writing and, where its file system keeps locks, locked with an open
// file description lock. Such a lock belongs to this open of the file, so two threads exclude
// each other as two processes do; it leaves no lock file beside the INI file and needs only the
// right to write the file, which a write needs anyway, so it also holds in a folder that cannot
// be listed. A write replaces the file, so a lock won on a file that was replaced meanwhile is
// dropped and taken again on the new one.
struct LockedFile {
  // Not valid when there is no file yet.
  Fd File;
  struct stat St {};
  // False where the file system refuses locks: the write then goes ahead unserialised.
  bool Locked = false;
};

bool SameFile(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Why a write failed, in the system's words where the system refused it.
std::string SystemReason(int Error) {
  return std::strerror(Error);
}

const char* const LockedTooLong = "locked by another program for more than 5 seconds";

// Gives nothing, with Why, when the file cannot be opened for writing, is no regular file, or
// stays locked by another write until the time is up.
std::optional<LockedFile> LockFile(const std::string& Path, Backoff& Wait, std::string& Why) {
  for (;;) {
    LockedFile L;
    // O_NONBLOCK keeps a FIFO standing where the file should be from blocking the program.
    L.File = Fd(::open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!L.File.Valid() && errno == ENOENT)
      return L;
    if (!L.File.Valid() || ::fstat(L.File.Get(), &L.St) != 0) {
      Why = SystemReason(errno);
      return std::nullopt;
    }
    if (!S_ISREG(L.St.st_mode)) {
      Why = "not a regular file";
      return std::nullopt;
    }

    struct flock Range {};
    Range.l_type = F_WRLCK;
    Range.l_whence = SEEK_SET;
    while (::fcntl(L.File.Get(), F_OFD_SETLK, &Range) != 0) {
      if (errno != EAGAIN && errno != EACCES && errno != EINTR)
        return L;
      if (!Wait.Wait()) {
        Why = LockedTooLong;
        return std::nullopt;
      }
    }
    struct stat Now;
    if (::stat(Path.c_str(), &Now) == 0 && SameFile(Now, L.St)) {
      L.Locked = true;
      return L;
    }
    if (!Wait.Wait()) {
      Why = LockedTooLong;
      return std::nullopt;
    }
  }
}

// The folder of a write, kept open to list it and to make the rename durable. A folder that
// cannot be opened (one that may not be listed) only loses these two.
class Folder {
public:
  explicit Folder(const std::string& Path)
      : Dir_(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

  // Only while the INI file is locked: no write of this file is then under way, so a
  // temporary file of it can only be what a killed write left behind.
  void RemoveStaleTemps(const std::string& Prefix) const {
    if (!Dir_.Valid())
      return;
    const int D = ::fcntl(Dir_.Get(), F_DUPFD_CLOEXEC, 0);
    if (D < 0)
      return;
    DIR* Dir = ::fdopendir(D);
    if (!Dir) {
      ::close(D);
      return;
    }
    while (const dirent* E = ::readdir(Dir)) {
      struct stat St;
      if (IsTempName(E->d_name, Prefix) &&
          ::fstatat(Dir_.Get(), E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
        ::unlinkat(Dir_.Get(), E->d_name, 0);
    }
    ::closedir(Dir);
  }

  // Makes the rename survive a crash. The new file is already in place by then, so a failure
  // here is not reported as a failed write.
  void Sync() const {
    if (Dir_.Valid())
      ::fsync(Dir_.Get());
  }

private:
  Fd Dir_;
};

// Keeps the replaced file's owner where allowed (root replacing another user's file), else at
// least its group where the writer belongs to it; otherwise the file belongs to the writer, as
// any new one.
void KeepOwner(int D, const struct stat& St) {
  struct stat New;
  if (::fstat(D, &New) != 0 || (New.st_uid == St.st_uid && New.st_gid == St.st_gid))
    return;
  if (::fchown(D, St.st_uid, St.st_gid) != 0 && New.st_gid != St.st_gid &&
      ::fchown(D, static_cast<uid_t>(-1), St.st_gid) != 0) {
    // Not a group of the writer's.
  }
}

// Creates a new temporary file beside Path. Mode 0666 lets the umask decide, as for any new
// file; a replaced file's own mode is set afterwards.
Fd CreateTempBeside(const std::string& Path, std::string& TempName) {
  const std::string Prefix = FolderOf(Path) + TempPrefix(BaseOf(Path));
  // The name need not be unpredictable: O_EXCL turns a collision into another try.
  thread_local std::mt19937 Random(std::random_device{}());
  for (int Try = 0; Try < 100; ++Try) {
    char Suffix[TempSuffixLength + 1];
    std::snprintf(Suffix, sizeof Suffix, "%08x", static_cast<unsigned>(Random()));
    TempName = Prefix + Suffix;
    Fd F(::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (F.Valid() || errno != EEXIST)
      return F;
  }
  errno = EEXIST;
  return Fd();
}

// Writes Text to a new temporary file beside Target, with the mode and owner of Old when the
// file is replaced, and makes it durable. Gives its name, or nothing, with Why, when anything
// failed.
std::optional<std::string> WriteTemp(const std::string& Target, const std::string& Text,
                                     const struct stat* Old, std::string& Why) {
  std::string TempName;
  Fd Out = CreateTempBeside(Target, TempName);
  if (!Out.Valid()) {
    Why = SystemReason(errno);
    return std::nullopt;
  }
  bool Ok = true;
  if (Old) {
    KeepOwner(Out.Get(), *Old);
    Ok = ::fchmod(Out.Get(), Old->st_mode & 07777) == 0;
  }
  Ok = Ok && WriteAll(Out.Get(), Text);
  Ok = Ok && ::fsync(Out.Get()) == 0;
  int Error = Ok ? 0 : errno;
  if (!Out.Close() && Ok) {
    Ok = false;
    Error = errno;
  }
  if (!Ok) {
    ::unlink(TempName.c_str());
    Why = SystemReason(Error);
    return std::nullopt;
  }
  return TempName;
}

enum class TPlaced { Done, Taken, Failed };

// Moves a first file into place where there is none. There is no file to lock yet, so two first
// writes are told apart by the name itself: the one that finds it taken starts again and
// changes the file the other one made. A temporary file that has gone was removed by a write
// that locked the file made meanwhile, which tells the same.
TPlaced PlaceFirst(const std::string& TempName, const std::string& Target) {
  if (::renameat2(AT_FDCWD, TempName.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0)
    return TPlaced::Done;
  if (errno == EEXIST || errno == ENOENT)
    return TPlaced::Taken;
  if (errno != EINVAL && errno != ENOSYS)
    return TPlaced::Failed;
  // A file system without that rename (NFS): a hard link is refused on a taken name alike.
  if (::link(TempName.c_str(), Target.c_str()) == 0) {
    ::unlink(TempName.c_str());
    return TPlaced::Done;
  }
  if (errno == EEXIST || errno == ENOENT)
    return TPlaced::Taken;
  if (errno != EPERM && errno != EOPNOTSUPP)
    return TPlaced::Failed;
  // Nor hard links (FAT): the first write goes ahead unserialised.
  return ::rename(TempName.c_str(), Target.c_str()) == 0 ? TPlaced::Done : TPlaced::Failed;
}

const char* const BreaksTheFile = "a name or value that would break the file";

// Gives the empty text when the entry was written, else why not.
std::string ReplaceEntry(const std::string& FileName, const std::string& Section,
                         const std::string& Ident, const std::string& Value) {
  if (!ProfileEntryValid(Section, Ident, Value))
    return BreaksTheFile;
  std::optional<std::string> Target = ResolveLinks(FileName);
  if (!Target)
    return SystemReason(ELOOP);
  const Folder Dir(FolderOf(*Target));

  std::string Why;
  for (Backoff Wait;;) {
    std::optional<LockedFile> L = LockFile(*Target, Wait, Why);
    if (!L)
      return Why;

    if (!L->File.Valid()) {
      std::optional<std::string> New = ProfileWrite("", Section, Ident, Value);
      if (!New)
        return BreaksTheFile;
      std::optional<std::string> TempName = WriteTemp(*Target, *New, nullptr, Why);
      if (!TempName)
        return Why;
      const TPlaced Placed = PlaceFirst(*TempName, *Target);
      const int Error = errno;
      if (Placed != TPlaced::Done)
        ::unlink(TempName->c_str());
      if (Placed == TPlaced::Taken && Wait.Wait())
        continue;
      if (Placed == TPlaced::Taken)
        return LockedTooLong;
      if (Placed != TPlaced::Done)
        return SystemReason(Error);
      Dir.Sync();
      return "";
    }

    // A file with no write bit at all is read-only even for root, whom open() never refuses.
    if ((L->St.st_mode & 0222) == 0)
      return SystemReason(EACCES);
    if (L->Locked)
      Dir.RemoveStaleTemps(TempPrefix(BaseOf(*Target)));
    std::string Old;
    if (!ReadAll(L->File.Get(), L->St, Old))
      return SystemReason(errno);
    std::optional<std::string> New = ProfileWrite(Old, Section, Ident, Value);
    if (!New)
      return BreaksTheFile;
    std::optional<std::string> TempName = WriteTemp(*Target, *New, &L->St, Why);
    if (!TempName)
      return Why;
    if (::rename(TempName->c_str(), Target->c_str()) != 0) {
      const int Error = errno;
      ::unlink(TempName->c_str());
      return SystemReason(Error);
    }
    Dir.Sync();
    return "";
  }
}

// The file as the message names it: a path from the current folder made whole.
std::string FullPath(const std::string& FileName) {
  if (FileName.empty() || FileName.front() == '/')
    return FileName;
  char Buffer[PATH_MAX];
  if (!::getcwd(Buffer, sizeof Buffer))
    return FileName;
  std::string_view Name = FileName;
  while (Name.starts_with("./"))
    Name.remove_prefix(2);
  std::string Dir = Buffer;
  if (Dir != "/")
    Dir += '/';
  return Dir + std::string(Name);
}

} // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

const std::string& TIniFile::FileName() const {
  return FFileName;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) {
  if (FFileName.empty())
    return Default;
  struct stat St;
  Fd In = OpenRegular(FFileName, St);
  std::string Text;
  if (!In.Valid() || !ReadAll(In.Get(), St, Text))
    return Default;
  In.Close();
  return ProfileRead(Text, Section, Ident).value_or(Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  const std::string Why =
      FFileName.empty() ? "no file name" : ReplaceEntry(FFileName, Section, Ident, Value);
  if (!Why.empty())
    throw Exception("Unable to write to " + FullPath(FFileName) + ": " + Why);
}

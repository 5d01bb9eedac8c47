#include "inifiles.h"

#include "profile.h"
#include "sysutils.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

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

bool ReadAll(int D, std::string& Out) {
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

std::string FolderOf(const std::string& Path) {
  std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash + 1);
}

// Creates a new hidden file beside Path. Mode 0666 lets the umask decide, as for any new file;
// a replaced file's own mode is set afterwards.
Fd CreateTempBeside(const std::string& Path, std::string& TempName) {
  std::size_t Slash = Path.rfind('/');
  std::string Prefix = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
  std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  // Leave room for the dot and the suffix within the file system's name limit.
  Prefix.append(1, '.').append(Base, 0, 200).append(1, '.');
  // The name need not be unpredictable: O_EXCL turns a collision into another try.
  thread_local std::minstd_rand Random(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<unsigned>(::getpid()));
  for (int Try = 0; Try < 100; ++Try) {
    char Suffix[16];
    std::snprintf(Suffix, sizeof Suffix, "%06x", static_cast<unsigned>(Random() & 0xffffffu));
    TempName = Prefix + Suffix;
    Fd F(::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (F.Valid() || errno != EEXIST)
      return F;
  }
  errno = EEXIST;
  return Fd();
}

// Makes the rename itself survive a crash. The new file is already in place by then, so a
// failure here is not reported as a failed write.
void SyncFolder(const std::string& Path) {
  Fd Dir(::open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Dir.Valid())
    ::fsync(Dir.Get());
}

bool ReplaceEntry(const std::string& FileName, const std::string& Section, const std::string& Ident,
                  const std::string& Value) {
  if (!ProfileEntryValid(Section, Ident, Value))
    return false;
  std::optional<std::string> Target = ResolveLinks(FileName);
  if (!Target)
    return false;

  std::string Old;
  struct stat St {};
  bool Exists = false;
  {
    Fd In = OpenRegular(*Target, St);
    if (In.Valid()) {
      Exists = true;
      // A file with no write bit at all is read-only even for root, whom access() never refuses.
      if ((St.st_mode & 0222) == 0 || ::access(Target->c_str(), W_OK) != 0)
        return false;
      if (!ReadAll(In.Get(), Old))
        return false;
    } else if (errno != ENOENT) {
      return false;
    }
  }

  std::optional<std::string> New = ProfileWrite(Old, Section, Ident, Value);
  if (!New)
    return false;

  std::string TempName;
  Fd Out = CreateTempBeside(*Target, TempName);
  if (!Out.Valid())
    return false;
  bool Ok = true;
  if (Exists) {
    // Keep the owner where allowed (root replacing another user's file); the mode always.
    if ((St.st_uid != ::geteuid() || St.st_gid != ::getegid()) &&
        ::fchown(Out.Get(), St.st_uid, St.st_gid) != 0) {
      // Not allowed for an ordinary user; the file then belongs to the writer, as any new one.
    }
    Ok = ::fchmod(Out.Get(), St.st_mode & 07777) == 0;
  }
  Ok = Ok && WriteAll(Out.Get(), *New);
  Ok = Ok && ::fsync(Out.Get()) == 0;
  Ok = Out.Close() && Ok;
  Ok = Ok && ::rename(TempName.c_str(), Target->c_str()) == 0;
  if (!Ok) {
    ::unlink(TempName.c_str());
    return false;
  }
  SyncFolder(*Target);
  return true;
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
  if (!In.Valid() || !ReadAll(In.Get(), Text))
    return Default;
  In.Close();
  return ProfileRead(Text, Section, Ident).value_or(Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  if (FFileName.empty() || !ReplaceEntry(FFileName, Section, Ident, Value))
    throw Exception("Unable to write to " + FFileName);
}

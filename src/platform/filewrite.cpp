#include "filewrite.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
}

bool LinksProtected() {
  char Flag = '0';
  const int Fd = ::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
  if (Fd >= 0) {
    if (::read(Fd, &Flag, 1) != 1)
      Flag = '0';
    ::close(Fd);
  }
  return Flag != '0';
}

// The file that opening Path to create it would write: the end of its chain of symbolic links,
// each followed as the system follows it (a relative target from its link's folder), also where
// that file is not there yet. Gives "" with errno set where the system would refuse.
std::string Target(const std::string& Path) {
  const bool Protected = LinksProtected();
  std::string P = Path;
  // The system's own limit on links followed in one path.
  for (int Followed = 0;; ++Followed) {
    struct stat Link {};
    if (::lstat(P.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
      return P;
    struct stat Folder {};
    if (Followed == 40) {
      errno = ELOOP;
      return "";
    }
    if (Protected && ::stat(FolderOf(P).c_str(), &Folder) == 0 &&
        !MayFollowLink(Link, Folder, ::geteuid())) {
      errno = EACCES;
      return "";
    }
    std::string To(PATH_MAX, '\0');
    const ssize_t N = ::readlink(P.c_str(), To.data(), To.size());
    if (N < 0)
      return "";
    To.resize(std::size_t(N));
    P = To.front() == '/' ? To : FolderOf(P) + "/" + To;
  }
}

// A new file beside Path that nobody else has opened: its name and descriptor, or -1 and errno.
// Its name is that of the file after a dot, cut where it would be longer than the folder allows.
int CreateBeside(const std::string& Path, std::string& Name) {
  const std::size_t Slash = Path.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "" : Path.substr(0, Slash + 1);
  std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  const long Longest = ::pathconf(Folder.empty() ? "." : Folder.c_str(), _PC_NAME_MAX);
  const std::size_t Room = std::size_t(Longest > 0 ? Longest : NAME_MAX) - 18;
  if (Base.size() > Room) {
    Base.resize(Room);
    // Not in the middle of a character.
    while (!Base.empty() && (static_cast<unsigned char>(Base.back()) & 0xC0) == 0x80)
      Base.pop_back();
    if (!Base.empty() && static_cast<unsigned char>(Base.back()) >= 0xC0)
      Base.pop_back();
  }
  std::random_device Random;
  for (int Try = 0; Try < 100; ++Try) {
    char Suffix[16];
    std::snprintf(Suffix, sizeof Suffix, "%08x", Random());
    Name = Folder + "." + Base + ".writing-" + Suffix;
    // The umask applies, as to any file the user makes.
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd >= 0 || errno != EEXIST)
      return Fd;
  }
  return -1;
}

} // namespace

bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t User) {
  const mode_t Shared = S_ISVTX | S_IWOTH;
  return Link.st_uid == User || (Folder.st_mode & Shared) != Shared || Folder.st_uid == Link.st_uid;
}

std::string WriteWhole(const std::string& Path, const std::string& Text) {
  const std::string File = Target(Path);
  if (File.empty())
    return std::strerror(errno);
  // Where a link led elsewhere, the reason says where.
  const auto Why = [&](int Error) {
    std::string Text = std::strerror(Error);
    if (File != Path)
      Text += " (the link leads to " + File + ")";
    return Text;
  };
  std::string Temp;
  const int Fd = CreateBeside(File, Temp);
  if (Fd < 0)
    return Why(errno);
  int Error = 0;
  for (std::size_t Done = 0; Done < Text.size() && Error == 0;) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N > 0)
      Done += static_cast<std::size_t>(N);
    else if (N < 0 && errno != EINTR)
      Error = errno;
  }
  struct stat Old {};
  if (Error == 0 && ::stat(File.c_str(), &Old) == 0 && S_ISREG(Old.st_mode) &&
      ::fchmod(Fd, Old.st_mode & 07777) != 0)
    Error = errno;
  if (Error == 0 && ::fsync(Fd) != 0)
    Error = errno;
  if (::close(Fd) != 0 && Error == 0)
    Error = errno;
  if (Error == 0 && ::rename(Temp.c_str(), File.c_str()) != 0)
    Error = errno;
  if (Error != 0) {
    ::unlink(Temp.c_str());
    return Why(Error);
  }
  return "";
}

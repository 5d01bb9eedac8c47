/*
 * Routes open, read, write and close through the virtual Files calls so a test can replace them,
 * and builds on them a guarded way to open and read one attribute file. OpenAttribute checks the
 * path's type before opening and the opened descriptor's type after, and ReadLine opens through
 * it, reads once, closes, and keeps the text before the first newline.
 */
#include "files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkdrv {

int Files::Open(const std::string& Path, int Flags) {
  return ::open(Path.c_str(), Flags);
}

ssize_t Files::Read(int Fd, char* Buf, std::size_t Size) {
  // Offset 0 rereads the attribute from its start on every call without seeking back.
  return ::pread(Fd, Buf, Size, 0);
}

ssize_t Files::Write(int Fd, const char* Buf, std::size_t Size) {
  return ::pwrite(Fd, Buf, Size, 0);
}

void Files::Close(int Fd) {
  ::close(Fd);
}

Files& SystemFiles() {
  static Files System;
  return System;
}

int OpenAttribute(Files& F, const std::string& Path, int Flags) {
  struct stat St;
  const int Found = (Flags & O_NOFOLLOW) ? ::lstat(Path.c_str(), &St) : ::stat(Path.c_str(), &St);
  // A link that must not be followed fails to open, as it should.
  if (Found == 0 && !S_ISREG(St.st_mode) && !S_ISLNK(St.st_mode))
    return NotAFile;
  const int Fd = F.Open(Path, Flags | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    return -1;
  // Checks what was actually opened, since the path may have changed after the stat above.
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    F.Close(Fd);
    return NotAFile;
  }
  return Fd;
}

std::optional<std::string> ReadLine(Files& F, const std::string& Path, int* Error) {
  const int Fd = OpenAttribute(F, Path, O_RDONLY);
  if (Fd < 0) {
    if (Error != nullptr)
      *Error = Fd == NotAFile ? NotAFile : errno;
    return std::nullopt;
  }
  char Buf[256];
  const ssize_t N = F.Read(Fd, Buf, sizeof Buf);
  // Saved before Close, which may overwrite errno.
  const int ReadError = errno;
  F.Close(Fd);
  if (N < 0) {
    if (Error != nullptr)
      *Error = ReadError;
    return std::nullopt;
  }
  std::string Text(Buf, static_cast<std::size_t>(N));
  // With no newline, find gives npos and the whole text read (at most 256 bytes) is kept.
  return Text.substr(0, Text.find('\n'));
}

} // namespace zelkdrv

#pragma once

// How the card library reaches a counter device's attribute files: the system's calls, unless a
// test puts in between what a kernel driver answers where a written file cannot (a write or a
// read refused with EBUSY or EINVAL).

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zelkdrv {

class Files {
public:
  virtual ~Files() = default;
  // As open(2), pread(2) and pwrite(2) at offset 0, and close(2): -1 with errno on failure.
  virtual int Open(const std::string& Path, int Flags);
  virtual ssize_t Read(int Fd, char* Buf, std::size_t Size);
  virtual ssize_t Write(int Fd, const char* Buf, std::size_t Size);
  virtual void Close(int Fd);
};

// The system's calls.
Files& SystemFiles();

// What OpenAttribute answers for anything but a regular file.
inline constexpr int NotAFile = -2;

// An attribute opened without blocking and closed on exec; -1 with errno when it cannot be,
// NotAFile when it is no regular file, as every attribute sysfs shows is: a folder named by the
// user might hold a pipe, or a device whose opening does something, where an attribute belongs.
// O_NOFOLLOW in Flags refuses a link.
int OpenAttribute(Files& F, const std::string& Path, int Flags);

// The text of a small attribute file up to its first newline, or nothing when it cannot be
// read; then Error, where given, is its errno, or NotAFile.
std::optional<std::string> ReadLine(Files& F, const std::string& Path, int* Error = nullptr);

} // namespace zelkdrv

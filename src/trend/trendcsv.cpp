#include "trendcsv.h"

#include "sysutils.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shortest text that reads back as the same double, '.' as the decimal point.
void AppendNumber(std::string& Out, double V) {
  char Buffer[32];
  const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
  Out.append(Buffer, Error == std::errc() ? End : Buffer);
}

std::string CsvText(const TTrendBuffer& B, double Span, double End, const std::string& Start) {
  std::string Out = "seconds since " + Start + ",reading,speed,raw count\n";
  const std::size_t First = B.FirstIn(Span, End), Last = B.EndAt(End);
  for (std::size_t I = First; I < Last; ++I) {
    const TTrendSample& S = B.At(I);
    char Time[32];
    const auto [TimeEnd, _] = std::to_chars(Time, Time + sizeof Time, S.Time - B.At(First).Time,
                                            std::chars_format::fixed, 3);
    Out.append(Time, TimeEnd).push_back(',');
    AppendNumber(Out, S.Reading);
    Out.push_back(',');
    AppendNumber(Out, S.Speed);
    Out.push_back(',');
    Out.append(std::to_string(S.Raw)).push_back('\n');
  }
  return Out;
}

// The file a path names, through a symbolic link: the link stays and its target is written.
std::string Target(const std::string& Path) {
  struct stat St {};
  if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
    return Path;
  std::error_code Error;
  const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Path, Error);
  return Error ? Path : Resolved.string();
}

// A new file beside Path that nobody else has opened: its name and descriptor, or -1 and errno.
int CreateBeside(const std::string& Path, std::string& Name) {
  const std::size_t Slash = Path.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "" : Path.substr(0, Slash + 1);
  const std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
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

// Writes Text beside the file under a name of its own, then puts it in the file's place: a
// failure leaves no part of a file behind. A file replaced keeps its mode. Gives the reason of a
// failure, or nothing.
std::string ReplaceWhole(const std::string& Path, const std::string& Text) {
  const std::string File = Target(Path);
  std::string Temp;
  const int Fd = CreateBeside(File, Temp);
  if (Fd < 0)
    return std::strerror(errno);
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
    return std::strerror(Error);
  }
  return "";
}

} // namespace

void WriteTrendCsv(const std::string& Path, const TTrendBuffer& Buffer, double Span, double End,
                   const std::string& StartText) {
  const std::string Why = ReplaceWhole(Path, CsvText(Buffer, Span, End, StartText));
  if (!Why.empty())
    throw Exception("Unable to write to " + Path + ": " + Why);
}

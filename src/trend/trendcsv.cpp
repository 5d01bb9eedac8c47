#include "trendcsv.h"

#include "sysutils.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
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

// Writes Text beside Path under a name of its own, then puts it in Path's place: a failure
// leaves no part of a file behind. Gives the reason of a failure, or nothing.
std::string ReplaceWhole(const std::string& Path, const std::string& Text) {
  const std::size_t Slash = Path.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "" : Path.substr(0, Slash + 1);
  const std::string Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  std::string Temp = Folder + "." + Base + ".writing-XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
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
  // A new file as any other the user makes: mode 0666 less the umask.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  if (Error == 0 && ::fchmod(Fd, 0666 & ~Mask) != 0)
    Error = errno;
  if (Error == 0 && ::fsync(Fd) != 0)
    Error = errno;
  if (::close(Fd) != 0 && Error == 0)
    Error = errno;
  if (Error == 0 && ::rename(Temp.c_str(), Path.c_str()) != 0)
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

/*
 * Small runtime helpers for the framework: the program's own path and the lookup of its libraries,
 * wall-clock time and its ISO local form, text search that ignores the case of ASCII letters, a
 * restricted printf-style Format, and the process-wide number separators. Format walks its format
 * once, takes one TFormatArg per conversion and raises EConvertError on any mismatch.
 * FormatSettings holds one shared TFormatSettings, which LoadRegionalSettings overwrites from the
 * system locale through FormatSettingsOf.
 */
#include "sysutils.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

std::string ProgramFile() {
  // Read once: after an upgrade the link names the new file's place with " (deleted)" added,
  // and after a rename the new name, whose library folder is not the program's.
  static const std::string Started = [] {
    char Buffer[PATH_MAX];
    // One byte is held back, and the returned length bounds the text because readlink writes no
    // terminator; a failure or an empty result gives an empty path.
    const ssize_t N = ::readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
    return N > 0 ? std::string(Buffer, size_t(N)) : std::string();
  }();
  return Started;
}

int64_t WallClockMs() {
  timespec T{};
  ::clock_gettime(CLOCK_REALTIME, &T);
  // Whole seconds times 1000 plus the nanoseconds cut to milliseconds: 5 s and 250000000 ns give
  // 5250.
  return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

std::string IsoLocalTime(int64_t UnixMs) {
  // The millisecond part stays between 0 and 999 even before 1970: -1 gives Ms 999 and Seconds -1,
  // which is 999 ms into the second before the epoch.
  const int64_t Ms = ((UnixMs % 1000) + 1000) % 1000;
  const time_t Seconds = static_cast<time_t>((UnixMs - Ms) / 1000);
  tm Local{};
  ::localtime_r(&Seconds, &Local);
  char Text[64];
  const size_t N = std::strftime(Text, sizeof Text, "%Y-%m-%dT%H:%M:%S", &Local);
  const long Offset = Local.tm_gmtoff;
  // tm_gmtoff counts seconds east of UTC; its magnitude becomes minutes and the sign is written
  // separately, so 19800 gives +05:30 and -12600 gives -03:30.
  const long Minutes = (Offset < 0 ? -Offset : Offset) / 60;
  std::snprintf(Text + N, sizeof Text - N, ".%03d%c%02ld:%02ld", int(Ms), Offset < 0 ? '-' : '+',
                Minutes / 60, Minutes % 60);
  return Text;
}

std::string ProgramLibraryPath(const std::string& ProgramFile, const std::string& Name) {
  const size_t Slash = ProgramFile.rfind('/');
  // Without a slash the folder is empty, and substr(Slash + 1), with npos + 1 being 0, takes the
  // whole text as the program name. For /opt/p/bin/prog and libx.so the tries are
  // /opt/p/bin/libx.so, then /opt/p/bin/../lib/prog/libx.so.
  const std::string Dir = Slash == std::string::npos ? "" : ProgramFile.substr(0, Slash + 1);
  const std::string Beside = Dir + Name;
  struct stat St;
  if (::stat(Beside.c_str(), &St) == 0)
    return Beside;
  const std::string Installed = Dir + "../lib/" + ProgramFile.substr(Slash + 1) + "/" + Name;
  if (::stat(Installed.c_str(), &St) == 0)
    return Installed;
  return Beside;
}

TFormatSettings& FormatSettings() {
  // Built on the first call and shared by every caller after it.
  static TFormatSettings Settings;
  return Settings;
}

namespace {

// A grouping character outside Latin-1 (a narrow no-break space, for instance) becomes the
// no-break space 0xA0, which the number readers treat as a blank. A decimal separator outside
// Latin-1 becomes '.': made a blank it would vanish on reading and scale every value read back.
char ToLatin1Separator(const QString& S, char Fallback, char Outside) {
  if (S.isEmpty())
    return Fallback;
  if (S.size() != 1 || S.at(0).unicode() > 0xFF)
    return Outside;
  return static_cast<char>(S.at(0).unicode());
}

} // namespace

namespace {

// Only ASCII capitals fold, so bytes above 127 compare as they are.
char FoldCase(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C;
}

} // namespace

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return FoldCase(X) == FoldCase(Y);
         });
}

size_t FindText(std::string_view Hay, std::string_view Needle) {
  if (Needle.empty() || Needle.size() > Hay.size())
    return std::string_view::npos;
  // Tries each start in turn and compares a window of Needle's length without regard to case.
  for (size_t I = 0; I + Needle.size() <= Hay.size(); ++I)
    if (SameText(Hay.substr(I, Needle.size()), Needle))
      return I;
  return std::string_view::npos;
}

bool StartsText(std::string_view Prefix, std::string_view S) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  return -1;
}

namespace {

std::string Digits(uint64_t V, unsigned Base) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string S;
  // Each digit is put in front of the others, so the most significant comes first; the do-while
  // writes "0" for zero. 255 in base 16 gives "FF".
  do {
    S.insert(S.begin(), Hex[V % Base]);
    V /= Base;
  } while (V);
  return S;
}

// The bits of the argument read as an unsigned number of its own size.
uint64_t Unsigned(const TFormatArg& A) {
  // A 32-bit -1 gives 4294967295, a 64-bit -1 gives 18446744073709551615.
  return A.Kind == TFormatArg::fkInt32 ? uint64_t(uint32_t(int32_t(A.Int))) : uint64_t(A.Int);
}

} // namespace

// Plain characters are copied. For each '%' it reads the flag, width, precision and type, takes
// the next argument in order and appends the padded field. Arguments left over when the format
// ends are not checked.
std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args) {
  auto Invalid = [Fmt] {
    return EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
  };
  std::string Out;
  const TFormatArg* Next = Args.begin();
  size_t I = 0;
  while (I < Fmt.size()) {
    const char C = Fmt[I++];
    if (C != '%') {
      Out += C;
      continue;
    }
    if (I < Fmt.size() && Fmt[I] == '%') {
      Out += '%';
      ++I;
      continue;
    }
    const bool Left = I < Fmt.size() && Fmt[I] == '-';
    if (Left)
      ++I;
    auto Number = [&]() -> int {
      int N = 0;
      while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9') {
        N = N * 10 + (Fmt[I++] - '0');
        // Rejects huge widths and precisions before N can overflow or a huge padding is requested.
        if (N > 100000)
          throw Invalid();
      }
      return N;
    };
    const int Width = Number();
    int Precision = -1;
    if (I < Fmt.size() && Fmt[I] == '.') {
      ++I;
      Precision = Number();
    }
    // A trailing '%', or more conversions than arguments, raises the error.
    if (I >= Fmt.size() || Next == Args.end())
      throw Invalid();
    const char Type = static_cast<char>(Fmt[I++] | 0x20); // the type letter in either case
    const TFormatArg& A = *Next++;
    std::string Field;
    if (Type == 's') {
      if (A.Kind != TFormatArg::fkText)
        throw Invalid();
      Field = std::string(A.Text.substr(0, Precision < 0 ? A.Text.size() : size_t(Precision)));
    } else if (Type == 'd' || Type == 'u' || Type == 'x') {
      if (A.Kind == TFormatArg::fkText)
        throw Invalid();
      // The magnitude of a negative value is taken in unsigned arithmetic, which also covers the
      // most negative 64-bit value, where negation would overflow.
      const bool Negative = Type == 'd' && A.Int < 0;
      const uint64_t Magnitude = Type != 'd' ? Unsigned(A)
                                 : Negative  ? uint64_t(0) - uint64_t(A.Int)
                                             : uint64_t(A.Int);
      Field = Digits(Magnitude, Type == 'x' ? 16 : 10);
      // Zeros fill before the sign goes on, so "%.4d" with -42 gives "-0042".
      if (Precision > 0 && Field.size() < size_t(Precision))
        Field.insert(0, size_t(Precision) - Field.size(), '0');
      if (Negative)
        Field.insert(Field.begin(), '-');
    } else {
      throw Invalid();
    }
    // The width counts the sign and the zeros: "%-6x" with 255 gives "FF" followed by four blanks.
    if (Field.size() < size_t(Width))
      Field.insert(Left ? Field.end() : Field.begin(), size_t(Width) - Field.size(), ' ');
    Out += Field;
  }
  return Out;
}

TFormatSettings FormatSettingsOf(const QLocale& Locale) {
  TFormatSettings S;
  // An empty decimal point falls back to '.', an empty group separator to ','.
  S.DecimalSeparator = ToLatin1Separator(Locale.decimalPoint(), '.', '.');
  S.ThousandSeparator = ToLatin1Separator(Locale.groupSeparator(), ',', static_cast<char>(0xA0));
  return S;
}

void LoadRegionalSettings() {
  FormatSettings() = FormatSettingsOf(QLocale::system());
}

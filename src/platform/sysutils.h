#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

// The framework's error classes. Every error the program raises is an Exception or a
// descendant; the application object shows its Message in the standard error box.
class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : Message(std::move(Msg)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

class EIntOverflow : public Exception {
public:
  using Exception::Exception;
};

class EOverflow : public Exception {
public:
  using Exception::Exception;
};

class ERangeError : public Exception {
public:
  using Exception::Exception;
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Names compare without regard to the case of the letters A to Z; every other character, Latin-1
// letters included, compares exactly.
bool SameText(std::string_view A, std::string_view B);
// The position of the first occurrence of Needle in Hay, or npos; an empty Needle occurs nowhere.
size_t FindText(std::string_view Hay, std::string_view Needle);
bool StartsText(std::string_view Prefix, std::string_view S);

// The path of the program's own file as it was when the program started (the first call is
// made at the start): an upgrade that replaces or renames the file under the running program
// does not move it. Empty when the system cannot tell.
std::string ProgramFile();

// Where the program at ProgramFile finds a library of its own named Name: beside itself (a
// portable copy), else in the library folder of its installed tree (bin/../lib/<program name>/),
// else beside itself again, the place a message then names. Never the current folder.
std::string ProgramLibraryPath(const std::string& ProgramFile, const std::string& Name);

// The wall clock, in milliseconds since 1970.
int64_t WallClockMs();
// A moment of the wall clock in local time, in ISO 8601 with milliseconds and the offset of its
// time zone then: 2026-06-01T14:03:07.250+02:00.
std::string IsoLocalTime(int64_t UnixMs);

// The value of a hexadecimal digit in either case, or -1.
int HexDigit(char C);

// One argument of Format: a 32-bit or a 64-bit integer, or a text.
struct TFormatArg {
  enum TKind { fkInt32, fkInt64, fkText } Kind;
  int64_t Int = 0;
  std::string_view Text;

  TFormatArg(int V) : Kind(fkInt32), Int(V) {}
  TFormatArg(long V) : Kind(sizeof(long) == 4 ? fkInt32 : fkInt64), Int(V) {}
  TFormatArg(long long V) : Kind(fkInt64), Int(V) {}
  TFormatArg(const char* V) : Kind(fkText), Text(V ? V : "") {}
  TFormatArg(const std::string& V) : Kind(fkText), Text(V) {}
};

// The framework's formatter: "%" ["-"] [width] ["." precision] type, with the types d (signed
// decimal), u (unsigned decimal), x (upper-case hexadecimal) and s (text), and "%%". Integers
// are read in their own size, so a negative 32-bit value is 32 bits of hexadecimal. The width
// pads with blanks, on the left unless "-" is given; a leading 0 is part of the width, not a
// fill. The precision is the fewest digits of an integer (filled with zeros) or the most
// characters of a text. A format that does not fit its arguments raises EConvertError.
std::string Format(std::string_view Fmt, std::initializer_list<TFormatArg> Args);

// Regional number settings. Texts are single-byte (Latin-1), so each separator is one char.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

// The process-wide settings; tests may assign to them directly.
TFormatSettings& FormatSettings();

class QLocale;

// The separators of a locale as single Latin-1 characters.
TFormatSettings FormatSettingsOf(const QLocale& Locale);

// Fills FormatSettings() from the user's locale ('.' and ',' when none is set).
void LoadRegionalSettings();

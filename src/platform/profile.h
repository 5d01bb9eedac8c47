#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Pure text transforms over the contents of a private-profile (INI) file, kept apart from the
// file handling so that they can be reasoned about byte by byte. They read a file the way
// Windows' own profile functions do and edit it by touching only the one line a write is about.
// A UTF-8 byte-order mark at the start of the text is skipped by reads and kept by writes. The
// scans keep no per-line state: memory does not grow with the count of lines.

// A value longer than this comes back cut to this many characters, as from Windows' 1024-byte
// read buffer.
inline constexpr std::size_t ProfileMaxValue = 1023;

// The value of Key in the first section named Section, or nothing when the section or the key is
// missing. Names match without regard to ASCII letter case and are taken trimmed of blanks.
std::optional<std::string> ProfileRead(std::string_view Text, std::string_view Section,
                                       std::string_view Key);

// True when the entry can be written without breaking the file's structure: no CR or LF
// anywhere, a non-empty section without "]", a non-empty key that holds no "=" and begins with
// neither "[" nor ";" (names taken trimmed of blanks).
bool ProfileEntryValid(std::string_view Section, std::string_view Key, std::string_view Value);

// Text with Key of Section set to Value, or nothing when the entry is not valid. Every byte of
// Text outside the one replaced or inserted line stays as it was; a replaced line that ended
// the text without a line break gets one, as Windows writes it.
std::optional<std::string> ProfileWrite(std::string_view Text, std::string_view Section,
                                        std::string_view Key, std::string_view Value);

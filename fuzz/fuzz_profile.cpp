// The INI text transforms on any text and any entry. The input is the section, the key and the
// value, each ended by a NUL byte, and then the file's text.
//
// Properties:
// - a write is refused exactly when the entry is not valid;
// - after a write the key reads back as the value (cut to the read limit), and every other key
//   the file names reads as before;
// - a write changes one line: the bytes it takes away hold no line break;
// - a UTF-8 byte-order mark in front changes neither a read nor a write.

#include "fuzz_check.h"
#include "profile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view Mark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view S) {
  const std::size_t First = S.find_first_not_of(" \t");
  if (First == std::string_view::npos)
    return {};
  return S.substr(First, S.find_last_not_of(" \t") - First + 1);
}

bool SameName(std::string_view A, std::string_view B) {
  A = Trimmed(A);
  B = Trimmed(B);
  if (A.size() != B.size())
    return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; };
    if (Lower(A[I]) != Lower(B[I]))
      return false;
  }
  return true;
}

// Every (section, key) the text could name: each text before "=" under each bracketed name
// above it. Looser than the reader on purpose; a name that is no key reads as nothing twice.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view Text) {
  std::vector<std::pair<std::string, std::string>> Names;
  std::string Section;
  std::size_t Pos = 0;
  while (Pos <= Text.size()) {
    std::size_t End = Text.find_first_of("\r\n", Pos);
    if (End == std::string_view::npos)
      End = Text.size();
    const std::string_view Line = Text.substr(Pos, End - Pos);
    if (const std::size_t Open = Line.find('['); Open != std::string_view::npos) {
      const std::string_view Rest = Line.substr(Open + 1);
      Section = std::string(Rest.substr(0, Rest.find(']')));
    }
    if (const std::size_t Eq = Line.find('='); Eq != std::string_view::npos)
      Names.emplace_back(Section, std::string(Line.substr(0, Eq)));
    Pos = End + 1;
  }
  return Names;
}

void CheckWrite(std::string_view Text, std::string_view Section, std::string_view Key,
                std::string_view Value) {
  const std::optional<std::string> New = ProfileWrite(Text, Section, Key, Value);
  FUZZ_CHECK(New.has_value() == ProfileEntryValid(Section, Key, Value));
  if (!New)
    return;

  const std::optional<std::string> Read = ProfileRead(*New, Section, Key);
  FUZZ_CHECK(Read && *Read == Value.substr(0, ProfileMaxValue));

  for (const auto& Names : {NamesIn(Text), NamesIn(*New)})
    for (const auto& [S, K] : Names)
      if (!(SameName(S, Section) && SameName(K, Key)))
        FUZZ_CHECK(ProfileRead(*New, S, K) == ProfileRead(Text, S, K));

  std::size_t Prefix = 0;
  while (Prefix < Text.size() && Prefix < New->size() && Text[Prefix] == (*New)[Prefix])
    ++Prefix;
  std::size_t Suffix = 0;
  while (Suffix < Text.size() - Prefix && Suffix < New->size() - Prefix &&
         Text[Text.size() - 1 - Suffix] == (*New)[New->size() - 1 - Suffix])
    ++Suffix;
  const std::string_view Removed = Text.substr(Prefix, Text.size() - Prefix - Suffix);
  FUZZ_CHECK(Removed.find_first_of("\r\n") == std::string_view::npos);
}

void CheckMark(std::string_view Text, std::string_view Section, std::string_view Key,
               std::string_view Value) {
  if (Text.starts_with(Mark))
    return;
  const std::string Marked = std::string(Mark) + std::string(Text);
  FUZZ_CHECK(ProfileRead(Marked, Section, Key) == ProfileRead(Text, Section, Key));
  const std::optional<std::string> Plain = ProfileWrite(Text, Section, Key, Value);
  const std::optional<std::string> WithMark = ProfileWrite(Marked, Section, Key, Value);
  FUZZ_CHECK(Plain.has_value() == WithMark.has_value());
  if (Plain)
    FUZZ_CHECK(*WithMark == std::string(Mark) + *Plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  std::string_view Parts[3];
  for (std::string_view& Part : Parts) {
    const std::size_t Nul = Input.find('\0');
    Part = Input.substr(0, Nul);
    Input.remove_prefix(Nul == std::string_view::npos ? Input.size() : Nul + 1);
  }
  const auto& [Section, Key, Value] = Parts;
  const std::string_view Text = Input;

  const std::optional<std::string> Read = ProfileRead(Text, Section, Key);
  FUZZ_CHECK(!Read || Read->size() <= ProfileMaxValue);
  CheckWrite(Text, Section, Key, Value);
  CheckMark(Text, Section, Key, Value);
  return 0;
}

#include "profile.h"

namespace {

bool IsBlank(char C) {
  return C == ' ' || C == '\t';
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front()))
    S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back()))
    S.remove_suffix(1);
  return S;
}

char AsciiLower(char C) {
  return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Only ASCII letters fold: a Latin-1 letter such as 0xC4 stays distinct from 0xE4, whatever the
// code page of the machine that wrote the file.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size())
    return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (AsciiLower(A[I]) != AsciiLower(B[I]))
      return false;
  return true;
}

enum class LineKind { Other, Header, Key };

struct Line {
  std::size_t Begin = 0; // first byte of the line
  std::size_t End = 0;   // first byte of its line break (or of the text's end)
  std::size_t Next = 0;  // first byte after its line break
  LineKind Kind = LineKind::Other;
  std::string_view Name;   // section name of a header, key name of a key line
  std::size_t ValueAt = 0; // key lines: first byte of the value, past the blanks after "="
  bool HasBreak() const { return Next != End; }
};

// Windows editors begin a UTF-8 file with this mark; it belongs to no line.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

std::size_t BodyStart(std::string_view Text) {
  return Text.starts_with(Utf8Mark) ? Utf8Mark.size() : 0;
}

// Hands out the lines one at a time, split at CR, LF or CRLF and classified, so that a scan
// needs no memory that grows with the file. A key line needs an "=" and a section above it:
// lines before the first header belong to no section and are never matched.
class LineScanner {
public:
  explicit LineScanner(std::string_view Text) : Text_(Text), Pos_(BodyStart(Text)) {}

  bool Next(Line& L) {
    if (Pos_ >= Text_.size())
      return false;
    L = Line();
    L.Begin = Pos_;
    std::size_t Brk = Text_.find_first_of("\r\n", Pos_);
    if (Brk == std::string_view::npos) {
      L.End = L.Next = Text_.size();
    } else {
      L.End = Brk;
      L.Next = Brk + 1;
      if (Text_[Brk] == '\r' && L.Next < Text_.size() && Text_[L.Next] == '\n')
        ++L.Next;
    }
    Pos_ = L.Next;

    std::string_view Content = Text_.substr(L.Begin, L.End - L.Begin);
    std::size_t First = 0;
    while (First < Content.size() && IsBlank(Content[First]))
      ++First;
    if (First < Content.size() && Content[First] == '[') {
      std::string_view Rest = Content.substr(First + 1);
      Rest = Rest.substr(0, Rest.find(']'));
      L.Kind = LineKind::Header;
      L.Name = Trim(Rest);
      InSection_ = true;
    } else if (InSection_ && First < Content.size() && Content[First] != ';') {
      std::size_t Eq = Content.find('=', First);
      if (Eq != std::string_view::npos) {
        L.Kind = LineKind::Key;
        L.Name = Trim(Content.substr(First, Eq - First));
        std::size_t V = Eq + 1;
        while (V < Content.size() && IsBlank(Content[V]))
          ++V;
        L.ValueAt = L.Begin + V;
      }
    }
    return true;
  }

private:
  std::string_view Text_;
  std::size_t Pos_;
  bool InSection_ = false;
};

// The line breaks a file already uses; a file without any gets CRLF, as Windows writes it.
std::string_view LineBreakOf(std::string_view Text) {
  std::size_t Brk = Text.find_first_of("\r\n");
  if (Brk == std::string_view::npos)
    return "\r\n";
  if (Text[Brk] == '\n')
    return "\n";
  return (Brk + 1 < Text.size() && Text[Brk + 1] == '\n') ? "\r\n" : "\r";
}

bool IsQuote(char C) {
  return C == '"' || C == '\'';
}

bool WrappedInQuotes(std::string_view V) {
  return V.size() >= 2 && IsQuote(V.front()) && V.front() == V.back();
}

// A value that the reader would trim or unquote is written inside double quotes, so that it
// reads back as written; any other value is written as it stands, as Windows writes it.
std::string EncodeValue(std::string_view Value) {
  bool NeedsQuotes =
      !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()) || WrappedInQuotes(Value));
  if (!NeedsQuotes)
    return std::string(Value);
  std::string Quoted;
  Quoted.reserve(Value.size() + 2);
  Quoted += '"';
  Quoted += Value;
  Quoted += '"';
  return Quoted;
}

struct Found {
  std::optional<Line> Header;  // the first header named Section
  std::optional<Line> Entry;   // the first line of Key below it
  std::optional<Line> LastKey; // the section's last key line
};

Found Find(std::string_view Text, std::string_view Section, std::string_view Key) {
  Found F;
  LineScanner Scanner(Text);
  Line L;
  while (Scanner.Next(L)) {
    if (L.Kind == LineKind::Header) {
      if (F.Header)
        break;
      if (SameName(L.Name, Section))
        F.Header = L;
    } else if (F.Header && L.Kind == LineKind::Key) {
      F.LastKey = L;
      if (!F.Entry && SameName(L.Name, Key))
        F.Entry = L;
    }
  }
  return F;
}

} // namespace

std::optional<std::string> ProfileRead(std::string_view Text, std::string_view Section,
                                       std::string_view Key) {
  Section = Trim(Section);
  Key = Trim(Key);
  if (Section.empty() || Key.empty())
    return std::nullopt;
  const Found F = Find(Text, Section, Key);
  if (!F.Entry)
    return std::nullopt;
  std::string_view Value = Trim(Text.substr(F.Entry->ValueAt, F.Entry->End - F.Entry->ValueAt));
  if (WrappedInQuotes(Value))
    Value = Value.substr(1, Value.size() - 2);
  return std::string(Value.substr(0, ProfileMaxValue));
}

bool ProfileEntryValid(std::string_view Section, std::string_view Key, std::string_view Value) {
  auto HasBreak = [](std::string_view S) { return S.find_first_of("\r\n") != S.npos; };
  if (HasBreak(Section) || HasBreak(Key) || HasBreak(Value))
    return false;
  Section = Trim(Section);
  Key = Trim(Key);
  if (Section.empty() || Section.find(']') != Section.npos)
    return false;
  if (Key.empty() || Key.find('=') != Key.npos || Key.front() == '[' || Key.front() == ';')
    return false;
  return true;
}

std::optional<std::string> ProfileWrite(std::string_view Text, std::string_view Section,
                                        std::string_view Key, std::string_view Value) {
  if (!ProfileEntryValid(Section, Key, Value))
    return std::nullopt;
  Section = Trim(Section);
  Key = Trim(Key);
  const std::string_view Break = LineBreakOf(Text);
  const Found F = Find(Text, Section, Key);

  std::string Out;
  Out.reserve(Text.size() + Section.size() + Key.size() + Value.size() + 16);

  if (F.Entry) {
    // The line keeps everything up to its value: indentation, the name's spelling, the blanks
    // around "=", and its own line break.
    Out.append(Text.substr(0, F.Entry->ValueAt));
    Out.append(EncodeValue(Value));
    if (F.Entry->HasBreak())
      Out.append(Text.substr(F.Entry->End));
    else
      Out.append(Break); // a last line gets the break Windows gives it
    return Out;
  }

  std::string NewLine;
  NewLine.append(Key).append("=").append(EncodeValue(Value)).append(Break);

  if (F.Header) {
    // After the last key, so that comments and blank lines closing the section stay below it.
    const Line& After = F.LastKey ? *F.LastKey : *F.Header;
    Out.append(Text.substr(0, After.Next));
    if (!After.HasBreak())
      Out.append(Break);
    Out.append(NewLine);
    Out.append(Text.substr(After.Next));
    return Out;
  }

  Out.append(Text);
  const std::string_view Body = Text.substr(BodyStart(Text));
  if (!Body.empty() && Body.back() != '\r' && Body.back() != '\n')
    Out.append(Break);
  Out.append("[").append(Section).append("]").append(Break);
  Out.append(NewLine);
  return Out;
}

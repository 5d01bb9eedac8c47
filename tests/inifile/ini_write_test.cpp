/*
 * Checks WriteString's output byte for byte. Only the matched line changes or one line is
 * inserted, and the rest of the file is kept: comments, junk lines, blank lines, a byte-order mark
 * and the existing spelling and spacing of names. New lines use the file's first break, or CRLF
 * when the file has none. Further cases check the mode of a newly created file and a round trip of
 * awkward values through a write and a read.
 */
#include "inifiles.h"
#include "temp_folder.h"

#include <sys/stat.h>

namespace {

using IniWriteTest = TempFolderTest;

// The comment's byte outside ASCII must come through every rewrite unchanged.
const std::string Settings = "; Einstellungen f\xFCr countertest\r\n"
                             "[FormCounterTest-Params]\r\n"
                             "  Mult = 1.5\r\n"
                             "; swap state\r\n"
                             "CBSwapEncoder=0\r\n"
                             "Junk line\r\n"
                             "\r\n"
                             "; end of params\r\n"
                             "[Pos]\r\n"
                             "FormCounterTest=1,2,3,4\r\n";

struct WriteCase {
  const char* Name;
  std::string Before;
  const char* Section;
  const char* Key;
  std::string Value;
  std::string After; // the whole file after the write
};

// The cases encode these rules. A matched key keeps its prefix ("  Mult = "), and only the value
// after it changes. A new key goes right after the section's last key line, before trailing junk,
// blank lines or comments; in a section with no keys, it goes right after the header. A last line
// without a break gets one when it is replaced, and the break comes from the file's first line.
// Only the first of equal keys or sections is updated. A value that trimming or unquoting would
// change is written in double quotes.
TEST_F(IniWriteTest, AWriteChangesOnlyItsOwnLine) {
  const WriteCase Cases[] = {
      {"existing key keeps its spelling and spacing", Settings, "formcountertest-params", "MULT",
       "2",
       "; Einstellungen f\xFCr countertest\r\n[FormCounterTest-Params]\r\n  Mult = 2\r\n"
       "; swap state\r\nCBSwapEncoder=0\r\nJunk line\r\n\r\n; end of params\r\n[Pos]\r\n"
       "FormCounterTest=1,2,3,4\r\n"},
      {"new key after the section's last key", Settings, "FormCounterTest-Params", "CBUpdate", "1",
       "; Einstellungen f\xFCr countertest\r\n[FormCounterTest-Params]\r\n  Mult = 1.5\r\n"
       "; swap state\r\nCBSwapEncoder=0\r\nCBUpdate=1\r\nJunk line\r\n\r\n; end of params\r\n"
       "[Pos]\r\nFormCounterTest=1,2,3,4\r\n"},
      {"new key in the last section", Settings, "pos", "Other", "x", Settings + "Other=x\r\n"},
      {"new section at the end", Settings, "Other", "K", "v", Settings + "[Other]\r\nK=v\r\n"},
      {"empty file", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
      {"LF file without final break, new key", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
      {"LF file without final break, new section", "[A]\nk=1", "B", "j", "2",
       "[A]\nk=1\n[B]\nj=2\n"},
      {"CR file", "[A]\rk=1\r", "A", "j", "2", "[A]\rk=1\rj=2\r"},
      {"last line without break replaced gets a break", "[A]\r\nk=1", "A", "k", "22",
       "[A]\r\nk=22\r\n"},
      {"LF file, last line without break replaced", "[A]\nk=1", "A", "k", "", "[A]\nk=\n"},
      {"byte-order mark kept, key replaced", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2",
       "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
      {"byte-order mark kept, key added to the first section", "\xEF\xBB\xBF[A]\r\n", "a", "j", "2",
       "\xEF\xBB\xBF[A]\r\nj=2\r\n"},
      {"byte-order mark alone", "\xEF\xBB\xBF", "A", "k", "v", "\xEF\xBB\xBF[A]\r\nk=v\r\n"},
      {"header as the last line", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
      {"section without keys", "[A]\r\n; note\r\n\r\n[B]\r\n", "A", "k", "v",
       "[A]\r\nk=v\r\n; note\r\n\r\n[B]\r\n"},
      {"first of two equal keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nK=2\r\n"},
      {"first of two equal sections", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=1\r\n", "A", "k", "2",
       "[A]\r\nx=1\r\nk=2\r\n[B]\r\n[a]\r\nk=1\r\n"},
      {"key before any section is not matched", "k=0\r\n[A]\r\n", "A", "k", "1",
       "k=0\r\n[A]\r\nk=1\r\n"},
      {"commented key is not matched", "[A]\r\n;k=0\r\n", "A", "k", "1", "[A]\r\nk=1\r\n;k=0\r\n"},
      {"quoted old value", "[A]\r\nk = \"old\"  \r\nz=1\r\n", "A", "k", "new",
       "[A]\r\nk = new\r\nz=1\r\n"},
      {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
      {"value that would be trimmed is quoted", "[A]\r\nk=1\r\n", "A", "k", " padded ",
       "[A]\r\nk=\" padded \"\r\n"},
      {"value wrapped in quotes keeps them", "[A]\r\n", "A", "k", "'q'", "[A]\r\nk=\"'q'\"\r\n"},
      {"names are written trimmed", "", " A ", "\tk ", "v", "[A]\r\nk=v\r\n"},
  };
  for (const WriteCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Put("w.ini", C.Before);
    TIniFile(Path("w.ini")).WriteString(C.Section, C.Key, C.Value);
    EXPECT_EQ(Get("w.ini"), C.After);
    // Only w.ini may remain, with no temporary or backup entry.
    EXPECT_EQ(Entries(), std::vector<std::string>{"w.ini"});
  }
}

TEST_F(IniWriteTest, ANewFileGetsCrLfAndTheUsualMode) {
  // Under umask 022 the new file must come out as 0644. The umask is restored before the checks.
  const mode_t Saved = ::umask(022);
  TIniFile Ini(Path("new.ini"));
  EXPECT_FALSE(std::filesystem::exists(Path("new.ini"))); // creating the object touches nothing
  Ini.WriteString("FormCounterTest-Params", "Mult", "1.000000");
  ::umask(Saved);
  EXPECT_EQ(Get("new.ini"), "[FormCounterTest-Params]\r\nMult=1.000000\r\n");
  struct stat St {};
  ASSERT_EQ(::stat(Path("new.ini").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0644u);
}

// The values cover trimming, quoting, '=', ';', '[', bytes outside ASCII and the 1023-character
// read limit. Keys are written as "K" and read as "k", so lookup must ignore case.
TEST_F(IniWriteTest, WrittenValuesReadBack) {
  const std::string Values[] = {"",
                                "plain",
                                "with spaces inside",
                                " leading",
                                "trailing ",
                                "\ttabs\t",
                                "\"quoted\"",
                                "'single'",
                                "\" spaced \"",
                                "\"",
                                "'",
                                "\"\"",
                                "\"mixed'",
                                "a=b=c",
                                "=",
                                "; semicolon first",
                                "x;y",
                                "[bracket]",
                                "\xE4\xF6\xFC\xDF \xA0nbsp",
                                std::string(1023, 'z')};
  const std::size_t N = std::size(Values);
  // Appended, not "K" + ...: GCC 12 at -O3 takes that insert for an overlapping copy.
  auto Key = [](const char* Letter, std::size_t I) {
    return std::string(Letter) += std::to_string(I);
  };
  TIniFile Ini(Path("rt.ini"));
  // The second pass replaces every key the first pass added.
  for (std::size_t Pass = 0; Pass < 2; ++Pass) {
    for (std::size_t I = 0; I < N; ++I)
      Ini.WriteString("RoundTrip", Key("K", I), Values[(I + Pass) % N]);
    for (std::size_t I = 0; I < N; ++I) {
      SCOPED_TRACE("pass " + std::to_string(Pass) + " value [" + Values[(I + Pass) % N] + "]");
      EXPECT_EQ(Ini.ReadString("roundtrip", Key("k", I), "<default>"), Values[(I + Pass) % N]);
    }
  }
  const std::string Text = Get("rt.ini");
  // The header plus N key lines give N+1 line breaks (21 for 20 values), so any duplicated line
  // would change the count.
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), static_cast<std::ptrdiff_t>(N + 1));
}

} // namespace

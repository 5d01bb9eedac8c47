/*
 * Checks TIniFile::ReadString against files written byte for byte. It covers how lines, sections
 * and keys are recognised, how names and values are trimmed and unquoted, when the default comes
 * back, where values are cut, and that every read sees the file's current content. Each table case
 * runs under SCOPED_TRACE, so a failure names its section and key.
 */
#include "inifiles.h"
#include "temp_folder.h"

#include <optional>

namespace {

using IniReadTest = TempFolderTest;

// Differs from every value in the files, so a returned default cannot be mistaken for an empty
// value.
const std::string Dflt = "<default>";

// A settings file as a technician leaves it on Windows: CRLF, comments, blanks around "=",
// quotes, mixed-case names, duplicates, stray lines and no line break after the last line.
const std::string WindowsFile = "; countertest settings\r\n"
                                "Stray=before any section\r\n"
                                "[FormCounterTest-Params]\r\n"
                                "  Mult = 1.5 \r\n"
                                "Quoted = \"  padded  \"\r\n"
                                "Single='x'\r\n"
                                "Mismatch=\"x'\r\n"
                                "LoneQuote=\"\r\n"
                                "Twice=\"\"x\"\"\r\n"
                                "Eq=a=b\r\n"
                                "Semi=1 ; not a comment\r\n"
                                ";Commented=1\r\n"
                                "  ;Indented=1\r\n"
                                "NoEquals\r\n"
                                "Empty=\r\n"
                                "Blank =   \r\n"
                                "Tabbed\t=\tv\t\r\n"
                                "Dup=first\r\n"
                                "DUP=second\r\n"
                                "my key=spaced name\r\n"
                                "\r\n"
                                "   \r\n"
                                "[ Pos ] trailing text\r\n"
                                "FormCounterTest=10,20,300,400\r\n"
                                "[pos]\r\n"
                                "Extra=in second\r\n"
                                "[Latin]\r\n"
                                "\xC4=upper\r\n"
                                "\xE4=lower\r\n"
                                "  [Last]\r\n"
                                "Final=no break";

struct ReadCase {
  const char* Section;
  const char* Key;
  // value_or(Dflt) turns an empty optional into the expected default.
  std::optional<std::string> Expected; // nothing: the default comes back
};

// The cases pin down these rules. Names match case-insensitively after blanks and tabs are trimmed
// from both sides, and values are trimmed too. One pair of matching " or ' is then removed, while
// lone or mismatched quotes stay. Only the first '=' splits a line, and ';' starts a comment only
// at the start of a line. A line without '=' is not a key. Of two equal keys the first wins. Keys
// before any header belong to no section, not even "". Text after ']' is ignored. Only the first
// of two equally named sections is searched, so [pos] Extra is not found.
TEST_F(IniReadTest, ReadsAWindowsFileAsWindowsDoes) {
  const ReadCase Cases[] = {
      {"FormCounterTest-Params", "Mult", "1.5"},
      {"formcountertest-params", "MULT", "1.5"},
      {" FormCounterTest-Params ", "\tMult ", "1.5"},
      {"FormCounterTest-Params", "Quoted", "  padded  "},
      {"FormCounterTest-Params", "Single", "x"},
      {"FormCounterTest-Params", "Mismatch", "\"x'"},
      {"FormCounterTest-Params", "LoneQuote", "\""},
      {"FormCounterTest-Params", "Twice", "\"x\""},
      {"FormCounterTest-Params", "Eq", "a=b"},
      {"FormCounterTest-Params", "Semi", "1 ; not a comment"},
      {"FormCounterTest-Params", "Commented", std::nullopt},
      {"FormCounterTest-Params", ";Commented", std::nullopt},
      {"FormCounterTest-Params", "Indented", std::nullopt},
      {"FormCounterTest-Params", "NoEquals", std::nullopt},
      {"FormCounterTest-Params", "Empty", ""},
      {"FormCounterTest-Params", "Blank", ""},
      {"FormCounterTest-Params", "Tabbed", "v"},
      {"FormCounterTest-Params", "dup", "first"},
      {"FormCounterTest-Params", "my key", "spaced name"},
      {"FormCounterTest-Params", "Missing", std::nullopt},
      {"FormCounterTest-Params", "Stray", std::nullopt},
      {"", "Stray", std::nullopt},
      {"Pos", "FormCounterTest", "10,20,300,400"},
      {"Pos", "Extra", std::nullopt},
      {"Latin", "\xC4", "upper"},
      {"Latin", "\xE4", "lower"},
      {"Last", "Final", "no break"},
      {"Missing", "Mult", std::nullopt},
  };
  Put("win.ini", WindowsFile);
  TIniFile Ini(Path("win.ini"));
  for (const ReadCase& C : Cases) {
    SCOPED_TRACE(std::string("[") + C.Section + "] " + C.Key);
    // The two high bytes under [Latin] are separate keys; case-insensitive matching does not merge
    // them.
    EXPECT_EQ(Ini.ReadString(C.Section, C.Key, Dflt), C.Expected.value_or(Dflt));
  }
}

TEST_F(IniReadTest, LinesEndAtCrOrLfOrCrLf) {
  for (const std::string Break : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(Break == "\r\n" ? "CRLF" : Break == "\n" ? "LF" : "CR");
    Put("a.ini", "[A]" + Break + "k1=1" + Break + Break + "k2=2" + Break + "[B]" + Break + "k1=b1");
    TIniFile Ini(Path("a.ini"));
    EXPECT_EQ(Ini.ReadString("A", "k1", Dflt), "1");
    EXPECT_EQ(Ini.ReadString("A", "k2", Dflt), "2");
    EXPECT_EQ(Ini.ReadString("B", "k1", Dflt), "b1");
  }
  // Different breaks in one file, including LF followed by CR, still end each line.
  Put("mixed.ini", "[A]\nk1=1\r\nk2=2\rk3=3\n\rk4=4");
  TIniFile Mixed(Path("mixed.ini"));
  EXPECT_EQ(Mixed.ReadString("A", "k1", Dflt), "1");
  EXPECT_EQ(Mixed.ReadString("A", "k2", Dflt), "2");
  EXPECT_EQ(Mixed.ReadString("A", "k3", Dflt), "3");
  EXPECT_EQ(Mixed.ReadString("A", "k4", Dflt), "4");
}

// Only a UTF-8 mark at byte 0 is skipped, and only once. A second copy, or a mark later in the
// text, keeps the following header from being recognised, and so does the UTF-16 mark.
TEST_F(IniReadTest, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string Mark = "\xEF\xBB\xBF";
  struct MarkCase {
    const char* Name;
    std::string Text;
    const char* Section;
    std::optional<std::string> Expected;
  } Cases[] = {
      {"first section", Mark + "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "A", "1"},
      {"later section", Mark + "[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "B", "2"},
      {"indented header", Mark + "  [A]\nk=1", "A", "1"},
      {"mark alone", Mark, "A", std::nullopt},
      // Only a mark at the very start is one; elsewhere its bytes are text.
      {"mark in a later line", "[A]\r\nk=1\r\n" + Mark + "[B]\r\nk=2\r\n", "B", std::nullopt},
      {"mark twice", Mark + Mark + "[A]\r\nk=1\r\n", "A", std::nullopt},
      {"UTF-16 mark is not skipped", "\xFF\xFE[A]\r\nk=1\r\n", "A", std::nullopt},
  };
  for (const MarkCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Put("bom.ini", C.Text);
    EXPECT_EQ(TIniFile(Path("bom.ini")).ReadString(C.Section, "k", Dflt),
              C.Expected.value_or(Dflt));
  }
}

// Quotes are removed before the cut. The quoted raw value is 1027 characters; unquoted it is 1025,
// which cuts to 1023 'a'. Cutting first would have left a lone opening quote.
TEST_F(IniReadTest, LongValuesAreCutTo1023Characters) {
  const std::string A1023(1023, 'a');
  Put("long.ini", "[A]\r\nexact=" + A1023 + "\r\nover=" + A1023 +
                      "b\r\nfar=" + std::string(5000, 'c') + "\r\nquoted=\"" + A1023 + "bc\"\r\n");
  TIniFile Ini(Path("long.ini"));
  EXPECT_EQ(Ini.ReadString("A", "exact", Dflt), A1023);
  EXPECT_EQ(Ini.ReadString("A", "over", Dflt), A1023);
  EXPECT_EQ(Ini.ReadString("A", "far", Dflt), std::string(1023, 'c'));
  EXPECT_EQ(Ini.ReadString("A", "quoted", Dflt), A1023);
}

// A missing file, a folder, an empty file and an empty name all give the default, and reading
// never creates the file. FileName returns the name exactly as given.
TEST_F(IniReadTest, WithoutAReadableFileTheDefaultComesBack) {
  TIniFile Missing(Path("missing.ini"));
  EXPECT_EQ(Missing.FileName(), Path("missing.ini"));
  EXPECT_EQ(Missing.ReadString("A", "k", Dflt), Dflt);
  EXPECT_EQ(Missing.ReadString("A", "k", ""), "");
  EXPECT_FALSE(std::filesystem::exists(Path("missing.ini")));

  std::filesystem::create_directory(Path("folder.ini"));
  EXPECT_EQ(TIniFile(Path("folder.ini")).ReadString("A", "k", Dflt), Dflt);

  Put("empty.ini", "");
  EXPECT_EQ(TIniFile(Path("empty.ini")).ReadString("A", "k", Dflt), Dflt);

  TIniFile NoName("");
  EXPECT_EQ(NoName.FileName(), "");
  EXPECT_EQ(NoName.ReadString("A", "k", Dflt), Dflt);
}

// No content is kept between reads: each change, and the removal, shows in the next ReadString on
// the same object.
TEST_F(IniReadTest, EveryReadSeesTheFileAsItIsNow) {
  TIniFile Ini(Path("live.ini"));
  EXPECT_EQ(Ini.ReadString("A", "k", Dflt), Dflt);
  Put("live.ini", "[A]\r\nk=1\r\n");
  EXPECT_EQ(Ini.ReadString("A", "k", Dflt), "1");
  Put("live.ini", "[A]\r\nk=2\r\n");
  EXPECT_EQ(Ini.ReadString("A", "k", Dflt), "2");
  std::filesystem::remove(Path("live.ini"));
  EXPECT_EQ(Ini.ReadString("A", "k", Dflt), Dflt);
}

} // namespace

#include "counting_allocator.h"
#include "inifiles.h"
#include "temp_folder.h"

namespace {

using IniMemoryTest = TempFolderTest;

// Files of about 1 MiB whose lines hold little, so that anything kept per line dwarfs the
// file itself; the key looked for sits in a section at the very end.
struct Shape {
  const char* Name;
  std::string Line;
  const char* Break; // the break a new line gets: the file's first
};

std::string FileOf(const std::string& Line) {
  std::string Text;
  const std::size_t Lines = (std::size_t{1} << 20) / Line.size();
  Text.reserve(Lines * Line.size() + 32);
  for (std::size_t I = 0; I < Lines; ++I)
    Text += Line;
  return Text + "[Last]\r\nk=v\r\n";
}

TEST_F(IniMemoryTest, AReadOrAWriteNeedsAtMostFourTimesTheFileSize) {
  const Shape Shapes[] = {
      {"blank CRLF lines", "\r\n", "\r\n"},
      {"blank LF lines", "\n", "\n"},
      {"lone CR lines", "\r", "\r"},
      {"short keys", "a=1\r\n", "\r\n"},
      {"headers", "[s]\n", "\n"},
      {"comments", ";\r\n", "\r\n"},
      {"one long line", std::string((1 << 20) - 1, 'x') + "\n", "\n"},
  };
  for (const Shape& S : Shapes) {
    SCOPED_TRACE(S.Name);
    const std::string Text = FileOf(S.Line);
    Put("big.ini", Text);
    TIniFile Ini(Path("big.ini"));
    {
      const HeapPeakScope Scope;
      EXPECT_EQ(Ini.ReadString("Last", "k", ""), "v");
      EXPECT_LE(Scope.ExtraPeak(), 4 * Text.size());
    }
    {
      const HeapPeakScope Scope;
      Ini.WriteString("Last", "j", "w");
      EXPECT_LE(Scope.ExtraPeak(), 4 * Text.size());
    }
    EXPECT_EQ(Get("big.ini"), Text + "j=w" + S.Break);
  }
}

} // namespace

#include "inifiles.h"
#include "sysutils.h"
#include "temp_folder.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using IniSafetyTest = TempFolderTest;

const std::string Original = "; keep me\r\n[A]\r\nk=1\r\n";

mode_t ModeOf(const std::string& Path) {
  struct stat St {};
  EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
  return St.st_mode & 07777;
}

void ExpectWriteError(const std::string& FileName, const std::string& Section,
                      const std::string& Key, const std::string& Value) {
  try {
    TIniFile(FileName).WriteString(Section, Key, Value);
    ADD_FAILURE() << "the write did not fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Unable to write to " + FileName);
  }
}

TEST_F(IniSafetyTest, AReadOnlyFileIsNotReplaced) {
  Put("ro.ini", Original);
  ASSERT_EQ(::chmod(Path("ro.ini").c_str(), 0444), 0);
  ExpectWriteError(Path("ro.ini"), "A", "k", "2");
  EXPECT_EQ(Get("ro.ini"), Original);
  EXPECT_EQ(ModeOf(Path("ro.ini")), 0444u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"ro.ini"});
}

TEST_F(IniSafetyTest, AnUnwritableFolderGivesTheError) {
  ExpectWriteError(Path("no-such-folder/s.ini"), "A", "k", "v");
  Put("plain", Original);
  ExpectWriteError(Path("plain/s.ini"), "A", "k", "v");
  EXPECT_EQ(Get("plain"), Original);
  std::filesystem::create_directory(Path("folder.ini"));
  ExpectWriteError(Path("folder.ini"), "A", "k", "v");
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.ini")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.ini", "plain"}));
}

TEST_F(IniSafetyTest, AnEmptyFileNameNeverTouchesAFile) {
  ExpectWriteError("", "A", "k", "v");
}

TEST_F(IniSafetyTest, AFullDiskLeavesTheOldFileIntact) {
  Put("full.ini", Original);
  // A file size limit below the new text makes every write fail the way a full disk does.
  rlimit Saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Saved), 0);
  rlimit Small = Saved;
  Small.rlim_cur = Original.size();
  auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  std::string Message;
  try {
    TIniFile(Path("full.ini")).WriteString("A", "k", std::string(100, 'x'));
  } catch (const Exception& E) {
    Message = E.Message;
  }
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  std::signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Message, "Unable to write to " + Path("full.ini"));
  EXPECT_EQ(Get("full.ini"), Original);
  EXPECT_EQ(Entries(), std::vector<std::string>{"full.ini"});
}

TEST_F(IniSafetyTest, TheReplacedFileKeepsItsPermissions) {
  for (mode_t Mode : {0600u, 0640u, 0604u, 0664u, 0751u}) {
    SCOPED_TRACE(Mode);
    Put("p.ini", Original);
    ASSERT_EQ(::chmod(Path("p.ini").c_str(), Mode), 0);
    TIniFile(Path("p.ini")).WriteString("A", "k", "2");
    EXPECT_EQ(ModeOf(Path("p.ini")), Mode);
    EXPECT_EQ(Get("p.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
  }
}

TEST_F(IniSafetyTest, AWriteThroughASymbolicLinkReplacesItsTarget) {
  std::filesystem::create_directory(Path("real"));
  Put("real/s.ini", Original);
  std::filesystem::create_symlink("real/s.ini", Path("link.ini"));
  TIniFile Ini(Path("link.ini"));
  Ini.WriteString("A", "k", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
  EXPECT_EQ(std::filesystem::read_symlink(Path("link.ini")), "real/s.ini");
  EXPECT_EQ(Get("real/s.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
  EXPECT_EQ(Ini.ReadString("A", "k", ""), "2");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.ini", "real"}));
  EXPECT_EQ(Entries("real"), std::vector<std::string>{"s.ini"});

  // A link to a missing file creates that file.
  std::filesystem::create_symlink("real/new.ini", Path("dangling.ini"));
  TIniFile(Path("dangling.ini")).WriteString("A", "k", "v");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.ini")));
  EXPECT_EQ(Get("real/new.ini"), "[A]\r\nk=v\r\n");

  std::filesystem::create_symlink("loop-b.ini", Path("loop-a.ini"));
  std::filesystem::create_symlink("loop-a.ini", Path("loop-b.ini"));
  ExpectWriteError(Path("loop-a.ini"), "A", "k", "v");
}

struct BadEntry {
  const char* Name;
  std::string Section, Key, Value;
};

TEST_F(IniSafetyTest, EntriesThatWouldBreakTheFileAreRefused) {
  const BadEntry Cases[] = {
      {"CR in section", "A\r", "k", "v"},
      {"LF in key", "A", "k\nx", "v"},
      {"LF in value", "A", "k", "line1\nline2"},
      {"CR in value", "A", "k", "cr\r"},
      {"CRLF in value", "A", "k", "x\r\n[B]"},
      {"= in key", "A", "a=b", "v"},
      {"key opening a section", "A", "[k", "v"},
      {"key opening a comment", "A", "  ;k", "v"},
      {"] in section", "A]", "k", "v"},
      {"empty section", "", "k", "v"},
      {"blank section", " \t", "k", "v"},
      {"empty key", "A", "", "v"},
      {"blank key", "A", "  ", "v"},
  };
  Put("s.ini", Original);
  for (const BadEntry& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectWriteError(Path("s.ini"), C.Section, C.Key, C.Value);
    EXPECT_EQ(Get("s.ini"), Original);
    ExpectWriteError(Path("missing.ini"), C.Section, C.Key, C.Value);
    EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
  }
}

} // namespace

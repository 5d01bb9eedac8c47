#include "child_process.h"
#include "filewrite.h"
#include "sysutils.h"
#include "temp_folder.h"
#include "trendcsv.h"

#include <sys/stat.h>

namespace {

struct TrendCsvTest : TempFolderTest {
  TTrendBuffer Buffer{100};
  void SetUp() override {
    TempFolderTest::SetUp();
    const TTrendSample Samples[] = {{100.0, 1.5, -0.25, 7},
                                    {100.05, 1234.125, 2500.5, -2147483648},
                                    {100.1, -0.071439, 0, 2147483647},
                                    {100.15, 3, 4, 5}};
    for (const TTrendSample& S : Samples)
      Buffer.Add(S);
  }
};

// What other programs read: one header line, then time from the first sample written, reading,
// speed, raw count; '.' decimals and ',' separators whatever the regional settings say.
TEST_F(TrendCsvTest, TheShownSpanIsWrittenForOtherPrograms) {
  const TFormatSettings Saved = FormatSettings();
  FormatSettings() = {',', '.'};
  WriteTrendCsv(Path("trend.csv"), Buffer, 0.07, 100.1, "2026-12-15 14:03:21.250");
  FormatSettings() = Saved;
  EXPECT_EQ(Get("trend.csv"), "seconds since 2026-12-15 14:03:21.250,reading,speed,raw count\n"
                              "0.000,1234.125,2500.5,-2147483648\n"
                              "0.050,-0.071439,0,2147483647\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"trend.csv"});
}

TEST_F(TrendCsvTest, AFailedWriteSaysWhyAndLeavesNoFile) {
  Put("trend.csv", "an older export\n");
  ::chmod(Dir.c_str(), 0755);
  const struct {
    const char* Name;
    std::string Path;
    const char* Why;
    bool AsUser;
  } Cases[] = {
      {"no such folder", Path("missing/trend.csv"), "No such file or directory", false},
      {"a folder in its place", Path("folder.csv"), "Is a directory", false},
      {"a read-only folder", Path("ro/trend.csv"), "Permission denied", true},
  };
  std::filesystem::create_directory(Path("folder.csv"));
  std::filesystem::create_directory(Path("ro"));
  ::chmod(Path("ro").c_str(), 0555);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Said = InChild(
        C.AsUser ? AsOrdinaryUser : [] { return std::string(); },
        [&] {
          try {
            WriteTrendCsv(C.Path, Buffer, 1000, 1000, "2026-12-15 14:03:21.250");
          } catch (const Exception& E) {
            return E.Message;
          }
          return std::string("no error");
        });
    if (Said.starts_with("skip: "))
      continue;
    EXPECT_EQ(Said, "Unable to write to " + C.Path + ": " + C.Why);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.csv", "ro", "trend.csv"}));
  EXPECT_TRUE(Entries("ro").empty());
  EXPECT_TRUE(Entries("folder.csv").empty());
  EXPECT_EQ(Get("trend.csv"), "an older export\n");
}

// The export is the operator's file: a new one has the mode any new file of theirs gets, one
// they replace keeps its mode, and a symbolic link stays a link to the file written.
TEST_F(TrendCsvTest, TheFileKeepsItsModeAndALinkStaysALink) {
  const mode_t Old = ::umask(027);
  WriteTrendCsv(Path("new.csv"), Buffer, 1, 100.15, "start");
  Put("private.csv", "older\n");
  ::chmod(Path("private.csv").c_str(), 0600);
  WriteTrendCsv(Path("private.csv"), Buffer, 1, 100.15, "start");
  Put("shared.csv", "older\n");
  ::chmod(Path("shared.csv").c_str(), 0664);
  WriteTrendCsv(Path("shared.csv"), Buffer, 1, 100.15, "start");
  ::umask(Old);
  const std::pair<const char*, mode_t> Modes[] = {
      {"new.csv", 0640}, {"private.csv", 0600}, {"shared.csv", 0664}};
  for (const auto& [Name, Mode] : Modes) {
    struct stat St {};
    ASSERT_EQ(::stat(Path(Name).c_str(), &St), 0) << Name;
    EXPECT_EQ(St.st_mode & 07777, Mode) << Name;
    EXPECT_TRUE(Get(Name).starts_with("seconds since start,")) << Name;
  }

  std::filesystem::create_directory(Path("exports"));
  Put("exports/target.csv", "older\n");
  std::filesystem::create_symlink("exports/target.csv", Path("link.csv"));
  WriteTrendCsv(Path("link.csv"), Buffer, 1, 100.15, "start");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.csv")));
  EXPECT_TRUE(Get("exports/target.csv").starts_with("seconds since start,"));
  EXPECT_EQ(Entries("exports"), std::vector<std::string>{"target.csv"});
}

// A symbolic link to a file not made yet gets its target made where the system would make it on
// opening the link: a relative target from the link's folder, through a chain of links. The
// temporary file lies beside the target, and none is left.
TEST_F(TrendCsvTest, ADanglingLinkGetsItsTargetMade) {
  std::filesystem::create_directories(Path("exports/old"));
  std::filesystem::create_directory(Path("links"));
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links; // link, its target
    std::string Written;
  } Cases[] = {
      {"relative, from the link's folder", {{"links/a.csv", "../exports/a.csv"}}, "exports/a.csv"},
      {"absolute", {{"links/b.csv", Path("exports/b.csv")}}, "exports/b.csv"},
      {"a chain, each relative to its own folder",
       {{"links/c.csv", "../exports/old/c-link.csv"}, {"exports/old/c-link.csv", "../c.csv"}},
       "exports/c.csv"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const auto& [Link, To] : C.Links)
      std::filesystem::create_symlink(To, Path(Link));
    WriteTrendCsv(Path(C.Links.front().first), Buffer, 1, 100.15, "start");
    EXPECT_TRUE(Get(C.Written).starts_with("seconds since start,"));
    for (const auto& [Link, To] : C.Links)
      EXPECT_TRUE(std::filesystem::is_symlink(Path(Link))) << Link;
  }
  EXPECT_EQ(Entries("exports"), (std::vector<std::string>{"a.csv", "b.csv", "c.csv", "old"}));
  EXPECT_EQ(Entries("exports/old"), std::vector<std::string>{"c-link.csv"});
}

// What the system would refuse to follow, and a target whose folder is missing, is refused with
// the reason and where the link leads; nothing is made.
TEST_F(TrendCsvTest, ALinkThatCannotBeFollowedIsRefused) {
  std::filesystem::create_symlink("loop-b.csv", Path("loop-a.csv"));
  std::filesystem::create_symlink("loop-a.csv", Path("loop-b.csv"));
  std::filesystem::create_symlink("missing/t.csv", Path("nowhere.csv"));
  const auto Said = [&](const std::string& Name) {
    try {
      WriteTrendCsv(Path(Name), Buffer, 1, 100.15, "start");
    } catch (const Exception& E) {
      return E.Message;
    }
    return std::string("no error");
  };
  EXPECT_EQ(Said("loop-a.csv"),
            "Unable to write to " + Path("loop-a.csv") + ": Too many levels of symbolic links");
  EXPECT_EQ(Said("nowhere.csv"), "Unable to write to " + Path("nowhere.csv") +
                                     ": No such file or directory (the link leads to " +
                                     Path("missing/t.csv") + ")");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"loop-a.csv", "loop-b.csv", "nowhere.csv"}));
}

// Where the system protects links (fs.protected_symlinks), it does not follow one in a shared
// folder (sticky and writable by all) that belongs neither to the user nor to the folder's owner.
TEST_F(TrendCsvTest, AProtectedLinkIsNotFollowed) {
  struct stat Shared {
  }, Link{};
  Link.st_mode = S_IFLNK | 0777;
  const struct {
    const char* Name;
    mode_t Folder;
    uid_t FolderOwner, LinkOwner, User;
    bool Follows;
  } Cases[] = {
      {"another's link in a shared folder", 01777, 1000, 0, 1001, false},
      {"the user's own link", 01777, 1000, 1001, 1001, true},
      {"the folder owner's link", 01777, 1000, 1000, 1001, true},
      {"a folder without the sticky bit", 0777, 1000, 0, 1001, true},
      {"a folder others cannot write", 01755, 1000, 0, 1001, true},
  };
  for (const auto& C : Cases) {
    Shared.st_mode = S_IFDIR | C.Folder;
    Shared.st_uid = C.FolderOwner;
    Link.st_uid = C.LinkOwner;
    EXPECT_EQ(MayFollowLink(Link, Shared, C.User), C.Follows) << C.Name;
  }
}

// A temporary name never makes a valid name too long: an export may take the longest name the
// file system allows.
TEST_F(TrendCsvTest, TheLongestValidNameCanBeWritten) {
  for (const std::size_t Length : {244u, 255u}) {
    const std::string Name = std::string(Length - 4, 'n') + ".csv";
    WriteTrendCsv(Path(Name), Buffer, 1, 100.15, "start");
    EXPECT_TRUE(Get(Name).starts_with("seconds since start,")) << Length;
  }
  EXPECT_EQ(Entries().size(), 2u);
}

} // namespace

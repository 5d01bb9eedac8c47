/*
 * Checks that a failing TIniFile::WriteString throws an Exception whose message reads "Unable to
 * write to <path>: <reason>", and that it leaves the file and its folder exactly as they were,
 * with no extra entries (checked through Entries()). Failures are caused by permissions, paths
 * that are missing or not folders, a file size limit, a full tmpfs mounted in a child process, a
 * symbolic link loop, and names or values that would break the file's syntax. Writes that do
 * succeed must keep the file's mode, group and symbolic link. Process-wide changes (current
 * folder, rlimit, signal handler) are undone before the checks, while user and mount changes
 * happen only inside InChild's child.
 */
#include "child_process.h"
#include "inifiles.h"
#include "sysutils.h"
#include "temp_folder.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sstream>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using IniSafetyTest = TempFolderTest;

// Compared byte for byte after each failed write, so its comment line and CRLF breaks must survive
// unchanged; it is 21 bytes long.
const std::string Original = "; keep me\r\n[A]\r\nk=1\r\n";

// Keeps the permission bits together with setuid, setgid and sticky (07777) and drops the file
// type bits. If stat fails, a failure is recorded and the zero-initialised St yields 0.
mode_t ModeOf(const std::string& Path) {
  struct stat St {};
  EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
  return St.st_mode & 07777;
}

// The message names the file and says why, in the system's words where the system refused.
void ExpectWriteError(const std::string& FileName, const std::string& Section,
                      const std::string& Key, const std::string& Value, const std::string& Why) {
  // The temporary TIniFile is built and written in one expression. If no exception escapes, the
  // test fails. Only Exception is caught here, so any other exception type propagates out of this
  // helper.
  try {
    TIniFile(FileName).WriteString(Section, Key, Value);
    ADD_FAILURE() << "the write did not fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Unable to write to " + FileName + ": " + Why);
  }
}

// Mode 0444 makes the replacement fail with the system's "Permission denied". The file's content,
// its mode and the absence of any other entry in the folder are then checked.
TEST_F(IniSafetyTest, AReadOnlyFileIsNotReplaced) {
  Put("ro.ini", Original);
  ASSERT_EQ(::chmod(Path("ro.ini").c_str(), 0444), 0);
  ExpectWriteError(Path("ro.ini"), "A", "k", "2", "Permission denied");
  EXPECT_EQ(Get("ro.ini"), Original);
  EXPECT_EQ(ModeOf(Path("ro.ini")), 0444u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"ro.ini"});
}

// Covers three ways the target cannot be written: the folder is missing, a path component is a
// regular file, or the target itself is a folder. Afterwards the regular file "plain" is unchanged
// and only the two entries made here exist.
TEST_F(IniSafetyTest, AnUnwritableFolderGivesTheError) {
  ExpectWriteError(Path("no-such-folder/s.ini"), "A", "k", "v", "No such file or directory");
  Put("plain", Original);
  ExpectWriteError(Path("plain/s.ini"), "A", "k", "v", "Not a directory");
  EXPECT_EQ(Get("plain"), Original);
  std::filesystem::create_directory(Path("folder.ini"));
  ExpectWriteError(Path("folder.ini"), "A", "k", "v", "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.ini")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.ini", "plain"}));
}

// With no name at all, the reason is the library's own text, not a system error.
TEST_F(IniSafetyTest, AnEmptyFileNameNeverTouchesAFile) {
  ExpectWriteError("", "A", "k", "v", "no file name");
}

// The folder changes to Dir so that "./here.ini" resolves there. The message must carry the
// absolute Path("here.ini"), not the name as given. If nothing is thrown, Message stays empty and
// the final check fails.
TEST_F(IniSafetyTest, TheMessageGivesTheFullPathOfAFileNamedFromTheCurrentFolder) {
  char Buffer[4096];
  ASSERT_NE(::getcwd(Buffer, sizeof Buffer), nullptr);
  const std::string Old = Buffer;
  ASSERT_EQ(::chdir(Dir.c_str()), 0);
  std::filesystem::create_directory(Path("here.ini"));
  std::string Message;
  try {
    TIniFile("./here.ini").WriteString("A", "k", "v");
  } catch (const Exception& E) {
    Message = E.Message;
  }
  // The old folder is restored before the expectation, so a failed check does not leave the
  // process in Dir.
  ASSERT_EQ(::chdir(Old.c_str()), 0);
  EXPECT_EQ(Message, "Unable to write to " + Path("here.ini") + ": Is a directory");
}

TEST_F(IniSafetyTest, AFullDiskLeavesTheOldFileIntact) {
  Put("full.ini", Original);
  // A file size limit below the new text makes every write fail the way a full disk does.
  rlimit Saved{};
  // Only the soft limit drops, to Original.size() (21 bytes). Any text holding a 100-character
  // value is longer than that, so writing it fails with "File too large".
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Saved), 0);
  rlimit Small = Saved;
  Small.rlim_cur = Original.size();
  // SIGXFSZ must be ignored before the limit is lowered, because its default action would end the
  // process instead of letting write return the error.
  auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  std::string Message[2];
  const char* Files[] = {"full.ini", "new.ini"};
  // Both an existing file and one that does not exist yet must fail the same way.
  for (int I = 0; I < 2; ++I)
    try {
      TIniFile(Path(Files[I])).WriteString("A", "k", std::string(100, 'x'));
    } catch (const Exception& E) {
      Message[I] = E.Message;
    }
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  // The limit is restored before the handler, so no write can exceed it once the default action is
  // back.
  std::signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Message[0], "Unable to write to " + Path("full.ini") + ": File too large");
  // A file that did not exist is not left behind empty.
  EXPECT_EQ(Message[1], "Unable to write to " + Path("new.ini") + ": File too large");
  EXPECT_EQ(Get("full.ini"), Original);
  // Only full.ini is listed, so neither new.ini nor any other file was left behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{"full.ini"});
}

// Opens an existing file write-only without O_CREAT and writes Text in a single call. Returns
// false if the open fails or the write is short. The /proc id-map files need their whole content
// in one write.
bool WriteText(const char* Path, const std::string& Text) {
  const int Fd = ::open(Path, O_WRONLY);
  if (Fd < 0)
    return false;
  const bool Ok = ::write(Fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
  ::close(Fd);
  return Ok;
}

// A private mount namespace with a small tmpfs at Mount: root needs only the namespace, anyone
// else also a user namespace of their own, where the kernel allows one.
std::function<std::string()> SmallTmpfsAt(const std::string& Mount) {
  // Mount is captured by value because InChild runs the lambda after this function has returned.
  return [Mount] {
    // The ids are read before unshare, because inside a new user namespace they stay unmapped
    // until the maps are written.
    const uid_t Uid = ::geteuid();
    const gid_t Gid = ::getegid();
    if (Uid == 0) {
      if (::unshare(CLONE_NEWNS) != 0)
        return Why("unshare");
    } else {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return Why("unshare");
      // Each map gives the caller's effective id the id 0 inside, one id wide. Writing "deny" to
      // setgroups has to come first, or an unprivileged process may not write gid_map.
      if (!WriteText("/proc/self/setgroups", "deny") ||
          !WriteText("/proc/self/uid_map", "0 " + std::to_string(Uid) + " 1") ||
          !WriteText("/proc/self/gid_map", "0 " + std::to_string(Gid) + " 1"))
        return Why("user namespace maps");
    }
    // Making every mount recursively private keeps the tmpfs from propagating back into the
    // parent's mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return Why("private mounts");
    // A 64 KiB size keeps the fill loop short.
    if (::mount("tmpfs", Mount.c_str(), "tmpfs", 0, "size=64k") != 0)
      return Why("mount tmpfs");
    // An empty string tells InChild that setup succeeded; every failure returns Why's text
    // instead.
    return std::string();
  };
}

// The message of a write's error, or "no error".
std::string WriteError(const std::string& FileName, const std::string& Value) {
  // Turns the outcome into plain text, so a child process can report it as one line.
  try {
    TIniFile(FileName).WriteString("A", "k", Value);
  } catch (const Exception& E) {
    return E.Message;
  }
  return "no error";
}

// Splits on '\n'. A last line without a break is still kept, and a trailing break adds no empty
// element, so "filler full.ini " stays one element.
std::vector<std::string> Lines(const std::string& Report) {
  std::vector<std::string> Result;
  std::istringstream In(Report);
  for (std::string Line; std::getline(In, Line);)
    Result.push_back(Line);
  return Result;
}

TEST_F(IniSafetyTest, AFullFileSystemLeavesTheOldFileIntact) {
  std::filesystem::create_directory(Path("mnt"));
  const std::string File = Path("mnt/full.ini");
  // Put, Get and Entries run in the child, where mnt is the small tmpfs; File is the same path
  // seen from there.
  const std::string Report = InChild(SmallTmpfsAt(Path("mnt")), [&] {
    Put("mnt/full.ini", Original);
    // Fill every block, the last ones byte by byte.
    const int Fd = ::open(Path("mnt/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string Block(4096, 'f');
    // Writes 4096-byte blocks until one falls short, then tries 2048, 1024 and so on down to 1, so
    // that even the last bytes of free space are used up.
    for (std::size_t Size = Block.size(); Size > 0; Size /= 2)
      while (::write(Fd, Block.data(), Size) == static_cast<ssize_t>(Size)) {
      }
    ::close(Fd);
    // The 100-character value needs space the tmpfs no longer has, so the write must fail with "No
    // space left on device".
    std::string Result = WriteError(File, std::string(100, 'x')) + "\n";
    Result += Get("mnt/full.ini") == Original ? "intact\n" : "changed\n";
    for (const std::string& Name : Entries("mnt"))
      Result += Name + " ";
    return Result;
  });
  // A report beginning "skip: " carries setup's failure text, and substr(6) drops that prefix.
  // This happens where the kernel refuses the namespace or the mount.
  if (Report.starts_with("skip: "))
    GTEST_SKIP() << "no small tmpfs can be mounted here (" << Report.substr(6) << ")";
  EXPECT_EQ(Lines(Report),
            (std::vector<std::string>{"Unable to write to " + File + ": No space left on device",
                                      "intact", "filler full.ini "}));
}

TEST_F(IniSafetyTest, AFolderWithoutWritePermissionGivesTheErrorAndReadsStillWork) {
  // Folders that "nobody" may enter when the test runs as root.
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  struct Case {
    const char* Name;
    mode_t FolderMode;
    bool Writable;
  } Cases[] = {
      {"read-only folder", 0555, false},
      {"folder that cannot be listed", 0333, true},
  };
  // In both cases s.ini itself is 0666. In the 0555 folder the write is still refused, while in
  // the 0333 folder, which cannot be listed but can be written, it succeeds.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::create_directory(Path("f"));
    Put("f/s.ini", Original);
    ASSERT_EQ(::chmod(Path("f/s.ini").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(Path("f").c_str(), C.FolderMode), 0);
    const std::string File = Path("f/s.ini");
    // Reading before and after the write, inside the same child, shows that reads work in both
    // folder modes and whether the write took effect.
    const std::string Report = InChild(AsOrdinaryUser, [&] {
      const std::string Before = TIniFile(File).ReadString("A", "k", "<default>");
      const std::string Error = WriteError(File, "2");
      return Before + "\n" + Error + "\n" + TIniFile(File).ReadString("A", "k", "<default>");
    });
    // The folder becomes 0755 again before any skip or check, so remove_all and the next case can
    // work.
    ASSERT_EQ(::chmod(Path("f").c_str(), 0755), 0);
    if (Report.starts_with("skip: "))
      GTEST_SKIP() << Report.substr(6);
    if (C.Writable) {
      EXPECT_EQ(Lines(Report), (std::vector<std::string>{"1", "no error", "2"}));
      EXPECT_EQ(Get("f/s.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
    } else {
      EXPECT_EQ(Lines(Report),
                (std::vector<std::string>{"1", "Unable to write to " + File + ": Permission denied",
                                          "1"}));
      EXPECT_EQ(Get("f/s.ini"), Original);
    }
    EXPECT_EQ(Entries("f"), std::vector<std::string>{"s.ini"});
    // Removed so that the next case starts from a fresh folder.
    std::filesystem::remove_all(Path("f"));
  }
}

TEST_F(IniSafetyTest, TheReplacedFileKeepsItsPermissions) {
  // Includes modes that keep group or others out and an executable one (0751); each must survive
  // the replacement unchanged.
  for (mode_t Mode : {0600u, 0640u, 0604u, 0664u, 0751u}) {
    SCOPED_TRACE(Mode);
    Put("p.ini", Original);
    ASSERT_EQ(::chmod(Path("p.ini").c_str(), Mode), 0);
    TIniFile(Path("p.ini")).WriteString("A", "k", "2");
    EXPECT_EQ(ModeOf(Path("p.ini")), Mode);
    EXPECT_EQ(Get("p.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
  }
}

// The file ends up owned by the writer, which a non-root process cannot get by chown. That shows
// it was replaced by a newly created file, and the test requires that file to keep group 100 and
// mode 0664.
TEST_F(IniSafetyTest, TheReplacedFileKeepsItsGroupWhereTheWriterBelongsToIt) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the file another owner";
  // The writer is "nobody", also in group 100; the file belongs to root and group 100.
  static constexpr gid_t Shared = 100;
  std::filesystem::create_directory(Path("f"));
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  // Mode 0777 lets the unprivileged child create entries in f.
  ASSERT_EQ(::chmod(Path("f").c_str(), 0777), 0);
  const std::string File = Path("f/s.ini");
  Put("f/s.ini", Original);
  ASSERT_EQ(::chown(File.c_str(), 0, Shared), 0);
  ASSERT_EQ(::chmod(File.c_str(), 0664), 0);
  const std::string Report = InChild(
      [] {
        // setgroups and setgid need privilege, so they must come before setuid gives it up.
        if (::setgroups(1, &Shared) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
          return Why("drop privileges");
        return std::string();
      },
      [&] { return WriteError(File, "2"); });
  if (Report.starts_with("skip: "))
    GTEST_SKIP() << Report.substr(6);
  EXPECT_EQ(Report, "no error");
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_uid, 65534u);
  EXPECT_EQ(St.st_gid, Shared);
  EXPECT_EQ(St.st_mode & 07777, 0664u);
  EXPECT_EQ(Get("f/s.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
}

TEST_F(IniSafetyTest, AWriteThroughASymbolicLinkReplacesItsTarget) {
  std::filesystem::create_directory(Path("real"));
  Put("real/s.ini", Original);
  // The link's target is relative to the link's folder. The write must change real/s.ini, and the
  // link must stay a link with the same target and no new entries.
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
  // A file created through a dangling link gets CRLF breaks, like any new file.
  TIniFile(Path("dangling.ini")).WriteString("A", "k", "v");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.ini")));
  EXPECT_EQ(Get("real/new.ini"), "[A]\r\nk=v\r\n");

  std::filesystem::create_symlink("loop-b.ini", Path("loop-a.ini"));
  std::filesystem::create_symlink("loop-a.ini", Path("loop-b.ini"));
  // Two links pointing at each other fail with the system's ELOOP text.
  ExpectWriteError(Path("loop-a.ini"), "A", "k", "v", "Too many levels of symbolic links");
}

struct BadEntry {
  const char* Name;
  std::string Section, Key, Value;
};

// Each case is refused before any file is touched: s.ini keeps Original and missing.ini is not
// created. The refused forms are CR or LF anywhere, '=' in a key, a key starting with '[' or ';'
// after blanks, ']' in a section name, and a name that is empty or only blanks and tabs.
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
    const char* Why = "a name or value that would break the file";
    ExpectWriteError(Path("s.ini"), C.Section, C.Key, C.Value, Why);
    EXPECT_EQ(Get("s.ini"), Original);
    ExpectWriteError(Path("missing.ini"), C.Section, C.Key, C.Value, Why);
    EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
  }
}

} // namespace

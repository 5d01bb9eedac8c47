#include "child_process.h"
#include "inifiles.h"
#include "sysutils.h"
#include "temp_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <latch>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using IniConcurrencyTest = TempFolderTest;

// A forked copy of the test running Body, whose result is its exit code. It is killed and
// reaped if the test ends first.
class ChildProcess {
public:
  explicit ChildProcess(const std::function<int()>& Body) : Pid_(::fork()) {
    if (Pid_ == 0) {
      int Code = 100;
      try {
        Code = Body();
      } catch (...) {
        Code = 101;
      }
      ::_exit(Code);
    }
    EXPECT_GT(Pid_, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (Pid_ > 0) {
      Kill();
      Wait();
    }
  }

  void Kill() const { ::kill(Pid_, SIGKILL); }

  // The wait status of the ended child.
  int Wait() {
    int Status = -1;
    while (Pid_ > 0 && ::waitpid(Pid_, &Status, 0) < 0 && errno == EINTR) {
    }
    Pid_ = -1;
    return Status;
  }

private:
  pid_t Pid_;
};

// One byte at a time between the test and its children. The test closes its own writing end
// once the children exist, so that a child that dies unseen ends the wait instead of hanging.
class Pipe {
public:
  Pipe() { EXPECT_EQ(::pipe(Fd_), 0); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    ::close(Fd_[0]);
    CloseWriting();
  }
  void Send() const { EXPECT_EQ(::write(Fd_[1], "x", 1), 1); }
  bool Receive() const {
    char C;
    return ::read(Fd_[0], &C, 1) == 1;
  }
  void CloseWriting() {
    if (Fd_[1] >= 0)
      ::close(Fd_[1]);
    Fd_[1] = -1;
  }

private:
  int Fd_[2] = {-1, -1};
};

mode_t ModeOf(const std::string& Path) {
  struct stat St {};
  EXPECT_EQ(::stat(Path.c_str(), &St), 0) << Path;
  return St.st_mode & 07777;
}

constexpr int KeysEach = 100;

// Writes KeysEach keys of its own; gives the count of writes that failed.
int WriteKeys(const std::string& File, char Who) {
  int Failed = 0;
  for (int I = 0; I < KeysEach; ++I) {
    try {
      TIniFile(File).WriteString("S", Who + std::to_string(I), std::to_string(I));
    } catch (const Exception&) {
      ++Failed;
    }
  }
  return Failed;
}

int LostKeys(const std::string& File, const std::string& Writers) {
  TIniFile Ini(File);
  int Lost = 0;
  for (const char Who : Writers)
    for (int I = 0; I < KeysEach; ++I)
      Lost += Ini.ReadString("S", Who + std::to_string(I), "") != std::to_string(I);
  return Lost;
}

// Two processes writing their keys into File at once: their wait statuses and the number of keys
// lost, "0 0 0" when all is well.
std::string WriteFromTwoProcesses(const std::string& File) {
  Pipe Go;
  ChildProcess A([&] {
    Go.Receive();
    return WriteKeys(File, 'a');
  });
  ChildProcess B([&] {
    Go.Receive();
    return WriteKeys(File, 'b');
  });
  Go.Send();
  Go.Send();
  const int StatusA = A.Wait();
  const int StatusB = B.Wait();
  return std::to_string(StatusA) + " " + std::to_string(StatusB) + " " +
         std::to_string(LostKeys(File, "ab"));
}

TEST_F(IniConcurrencyTest, TwoProcessesWritingAtOnceLoseNoKey) {
  // Into a file there already, and into none, which both then make at once.
  for (const bool Exists : {true, false}) {
    SCOPED_TRACE(Exists ? "existing file" : "no file yet");
    const std::string File = Path("s.ini");
    std::filesystem::remove(File);
    if (Exists)
      Put("s.ini", "[S]\r\n");
    EXPECT_EQ(WriteFromTwoProcesses(File), "0 0 0")
        << "wait statuses and keys lost of " << 2 * KeysEach;
    EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
  }
}

TEST_F(IniConcurrencyTest, TwoThreadsWritingAtOnceLoseNoKey) {
  const std::string File = Path("s.ini");
  std::latch Go(2);
  int Failed[2] = {-1, -1};
  auto Writer = [&](int Index, char Who) {
    Go.arrive_and_wait();
    Failed[Index] = WriteKeys(File, Who);
  };
  {
    std::jthread A(Writer, 0, 'a');
    std::jthread B(Writer, 1, 'b');
  }
  EXPECT_EQ(Failed[0], 0);
  EXPECT_EQ(Failed[1], 0);
  EXPECT_EQ(LostKeys(File, "ab"), 0) << "of " << 2 * KeysEach;
  EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
}

TEST_F(IniConcurrencyTest, TwoProcessesInAFolderThatCannotBeListedLoseNoKey) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to write as another user";
  // Permissions bind "nobody" only: the folder may be entered and written, not listed.
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  std::filesystem::create_directory(Path("f"));
  const std::string File = Path("f/s.ini");
  Put("f/s.ini", "[S]\r\n");
  ASSERT_EQ(::chmod(File.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Path("f").c_str(), 0333), 0);
  const std::string Report = InChild(AsOrdinaryUser, [&] { return WriteFromTwoProcesses(File); });
  ASSERT_EQ(::chmod(Path("f").c_str(), 0755), 0);
  if (Report.starts_with("skip: "))
    GTEST_SKIP() << Report.substr(6);
  EXPECT_EQ(Report, "0 0 0") << "wait statuses and keys lost of " << 2 * KeysEach;
  EXPECT_EQ(Entries("f"), std::vector<std::string>{"s.ini"});
}

// Holds the lock that every write of File takes, as a write of another process does while it
// replaces the file.
class HeldLock {
public:
  explicit HeldLock(const std::string& File) : Fd_(::open(File.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock Range {};
    Range.l_type = F_WRLCK;
    Range.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(Fd_, F_OFD_SETLK, &Range), 0) << std::strerror(errno);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }
  void Release() {
    if (Fd_ >= 0)
      ::close(Fd_);
    Fd_ = -1;
  }

private:
  int Fd_;
};

const std::string Original = "; keep me\r\n[A]\r\nk=1\r\n";

TEST_F(IniConcurrencyTest, AWriteWaitsForTheOneBeforeIt) {
  Put("s.ini", Original);
  HeldLock Held(Path("s.ini"));
  std::atomic<bool> Released = false;
  std::jthread Other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Released = true;
    Held.Release();
  });
  TIniFile(Path("s.ini")).WriteString("A", "k", "2");
  EXPECT_TRUE(Released) << "the write went ahead while the file was locked";
  EXPECT_EQ(Get("s.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
}

// A waiting write whose file is replaced meanwhile must change the new file, not the old text.
TEST_F(IniConcurrencyTest, AWriteThatWaitedOnAReplacedFileChangesTheNewOne) {
  Put("s.ini", Original);
  Put("next.ini", "[A]\r\nk=1\r\nother=3\r\n");
  HeldLock Held(Path("s.ini"));
  std::jthread Other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::rename(Path("next.ini").c_str(), Path("s.ini").c_str()), 0);
    Held.Release();
  });
  TIniFile(Path("s.ini")).WriteString("A", "k", "2");
  EXPECT_EQ(Get("s.ini"), "[A]\r\nk=2\r\nother=3\r\n");
}

TEST_F(IniConcurrencyTest, AWriteGivesUpOnAFileThatStaysLocked) {
  Put("s.ini", Original);
  HeldLock Held(Path("s.ini"));
  std::string Message;
  try {
    TIniFile(Path("s.ini")).WriteString("A", "k", "2");
  } catch (const Exception& E) {
    Message = E.Message;
  }
  EXPECT_EQ(Message, "Unable to write to " + Path("s.ini") +
                         ": locked by another program for more than 5 seconds");
  EXPECT_EQ(Get("s.ini"), Original);
  EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
}

constexpr int KilledWhileWriting = 42;

// Stops a write after it has made its temporary file and before the rename, as a kill at that
// moment would: writing past the file size limit raises SIGXFSZ, whose handler ends the process.
int WriteUntilStopped(const std::string& File) {
  struct sigaction Action {};
  Action.sa_handler = [](int) { ::_exit(KilledWhileWriting); };
  ::sigaction(SIGXFSZ, &Action, nullptr);
  rlimit Small{8, 8};
  ::setrlimit(RLIMIT_FSIZE, &Small);
  TIniFile(File).WriteString("A", "k", std::string(100, 'x'));
  return 0;
}

TEST_F(IniConcurrencyTest, TheNextWriteRemovesWhatAKilledWriteLeftBehind) {
  Put("s.ini", Original);
  ASSERT_EQ(::chmod(Path("s.ini").c_str(), 0640), 0);
  ChildProcess Writer([&] { return WriteUntilStopped(Path("s.ini")); });
  const int Status = Writer.Wait();
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == KilledWhileWriting) << Status;
  EXPECT_EQ(Get("s.ini"), Original);
  EXPECT_EQ(ModeOf(Path("s.ini")), 0640u);
  std::vector<std::string> Names = Entries();
  ASSERT_EQ(Names.size(), 2u) << "the killed write left no temporary file";
  const std::string Stray = Names[0] == "s.ini" ? Names[1] : Names[0];

  // Names that only look like a temporary file of this INI file are not ours to remove.
  const std::string Stem = Stray.substr(0, Stray.size() - 1);
  std::string Digits = "0123";
  std::erase(Digits, Stray.back());
  const char Other = Digits[0];
  std::string OfOtherFile = Stray;
  OfOtherFile.replace(OfOtherFile.find("s.ini"), 5, "t.ini");
  const std::vector<std::string> LookAlikes = {Stray + "0", Stem, Stem + "A", Stem + "g",
                                               OfOtherFile};
  for (const std::string& Name : LookAlikes)
    Put(Name, "not ours");
  std::filesystem::create_directory(Path(Stem + Other));
  const std::string Link = Stem + Digits[1];
  std::filesystem::create_symlink("s.ini", Path(Link));

  TIniFile(Path("s.ini")).WriteString("A", "k", "2");
  EXPECT_EQ(Get("s.ini"), "; keep me\r\n[A]\r\nk=2\r\n");
  EXPECT_EQ(ModeOf(Path("s.ini")), 0640u);
  std::vector<std::string> Expected = LookAlikes;
  Expected.insert(Expected.end(), {"s.ini", Stem + Other, Link});
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Entries(), Expected);
  for (const std::string& Name : LookAlikes)
    EXPECT_EQ(Get(Name), "not ours");
}

// Runs Writes in a child process and kills it at a random moment within about two writes of
// WriteTime each.
void KillAtRandom(const std::function<void()>& Writes, std::chrono::microseconds WriteTime,
                  std::mt19937& Random) {
  Pipe Ready;
  ChildProcess Writer([&]() -> int {
    Ready.Send();
    Writes();
    for (;;)
      ::pause();
  });
  Ready.CloseWriting();
  ASSERT_TRUE(Ready.Receive());
  std::this_thread::sleep_for(std::chrono::microseconds(
      std::uniform_int_distribution<long>(0, 2 * WriteTime.count())(Random)));
  Writer.Kill();
  Writer.Wait();
}

// How long Write takes, at least 50 microseconds.
std::chrono::microseconds TimeOf(const std::function<void()>& Write) {
  const auto Start = std::chrono::steady_clock::now();
  Write();
  return std::max(std::chrono::microseconds(50),
                  std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - Start));
}

TEST_F(IniConcurrencyTest, AWriterKilledWhileMakingTheFileLeavesNoneOrAWholeOne) {
  const std::string File = Path("s.ini");
  const std::string Whole = "[A]\r\nPad=" + std::string(8000, 'p') + "\r\n";
  std::mt19937 Random(20241215);
  std::chrono::microseconds WriteTime(500);
  int Made = 0;
  constexpr int Kills = 100;
  for (int Kill = 0; Kill < Kills; ++Kill) {
    std::filesystem::remove(File);
    auto Write = [&] { TIniFile(File).WriteString("A", "Pad", std::string(8000, 'p')); };
    KillAtRandom(Write, WriteTime, Random);
    if (std::filesystem::exists(File)) {
      ASSERT_EQ(Get("s.ini"), Whole) << "kill " << Kill;
      ++Made;
    }
    WriteTime = TimeOf(Write);
    ASSERT_EQ(Get("s.ini"), Whole);
  }
  // The next write's own lock lets it remove what the killed ones left.
  TIniFile(File).WriteString("A", "Pad", std::string(8000, 'p'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"s.ini"});
  RecordProperty("KillsAfterTheFileWasMade", Made);
}

// The whole file as one count leaves it; a long line makes each write take a while.
std::string Counted(long N) {
  return "; kill test\r\n[A]\r\nCount=" + std::to_string(N) + "\r\nPad=" + std::string(8000, 'p') +
         "\r\n";
}

TEST_F(IniConcurrencyTest, AWriterKilledAtAnyMomentLeavesAWholeFile) {
  const std::string File = Path("s.ini");
  Put("s.ini", Counted(0));
  ASSERT_EQ(::chmod(File.c_str(), 0604), 0);
  std::mt19937 Random(20240611);
  std::chrono::microseconds WriteTime(500);
  long Last = 0;
  int LeftTemporaryFile = 0;
  constexpr int Kills = 300;
  for (int Kill = 0; Kill < Kills; ++Kill) {
    KillAtRandom(
        [&] {
          TIniFile Ini(File);
          for (;;)
            Ini.WriteString("A", "Count",
                            std::to_string(std::stol(Ini.ReadString("A", "Count", "")) + 1));
        },
        WriteTime, Random);

    const long N = std::stol(TIniFile(File).ReadString("A", "Count", "-1"));
    ASSERT_EQ(Get("s.ini"), Counted(N)) << "kill " << Kill;
    ASSERT_GE(N, Last) << "kill " << Kill;
    ASSERT_EQ(ModeOf(File), 0604u) << "kill " << Kill;
    LeftTemporaryFile += Entries().size() > 1;

    WriteTime = TimeOf([&] { TIniFile(File).WriteString("A", "Count", std::to_string(N + 1)); });
    ASSERT_EQ(Entries(), std::vector<std::string>{"s.ini"}) << "kill " << Kill;
    ASSERT_EQ(Get("s.ini"), Counted(N + 1));
    ASSERT_EQ(ModeOf(File), 0604u);
    Last = N + 1;
  }
  // How often a kill caught a write between its temporary file and the rename: shown, not
  // checked, as it depends on timing.
  RecordProperty("KillsLeavingATemporaryFile", LeftTemporaryFile);
  std::cout << LeftTemporaryFile << " of " << Kills << " kills left a temporary file\n";
}

} // namespace

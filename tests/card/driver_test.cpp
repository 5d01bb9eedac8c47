// How the program binds its driver library: by name, from a file it loads itself.

#include <gtest/gtest.h>

#include "fakedrv.h"
#include "temp_folder.h"
#include "zelkio.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Tests how the program binds its card driver's functions: from a name lookup it is given, from a
// library file it loads by path, and from the path it picks for that library. The fake driver is
// reset before and after each test, inside the temporary folder's own setup and teardown. To show
// where a call went, a test clears the fake's calls, calls a bound function, and checks which
// names the fake recorded.
struct DriverBindingTest : TempFolderTest {
  void SetUp() override {
    TempFolderTest::SetUp();
    fakedrv::Reset();
  }
  void TearDown() override {
    fakedrv::Reset();
    TempFolderTest::TearDown();
  }
};

TEST_F(DriverBindingTest, ALookupThatMissesNamesBindsNothingAndNamesThemInOrder) {
  // The lookup misses two names and gives the fake's symbol for every other name. CreateDriver is
  // expected first although the lambda tests ReadCntSpeed first.
  const std::vector<std::string> Missing = BindDriver([](const char* Name) -> void* {
    const std::string N = Name;
    return N == "ReadCntSpeed" || N == "CreateDriver" ? nullptr : fakedrv::Symbol(Name);
  });
  EXPECT_EQ(Missing, (std::vector<std::string>{"CreateDriver", "ReadCntSpeed"}));
  // The fake bound before is still the one called.
  fakedrv::ClearCalls();
  // A missed lookup binds nothing, so this call still reaches the fake, which records it.
  ReadCntSpeed(1);
  EXPECT_EQ(fakedrv::Names(), std::vector<std::string>{"ReadCntSpeed"});
}

TEST_F(DriverBindingTest, TheSimulatedCardLoadsAndAnswersThroughTheBinding) {
  // Whatever counter devices this machine has.
  ASSERT_EQ(::setenv("ZELKDRV_DEVICE", "sim", 1), 0);
  // An empty message means the library was loaded and bound.
  ASSERT_EQ(LoadDriverLibrary(SIM_LIBRARY), "");
  fakedrv::ClearCalls();
  CreateDriver(0);
  EXPECT_NE(IsCardOK(), 0);
  SetCounter(1, 12.5);
  EXPECT_EQ(ReadCounter(1), 12.5);
  // No calls in the fake means these calls went to the loaded library.
  EXPECT_TRUE(fakedrv::Calls().empty()) << "the fake was called, not the library";
}

TEST_F(DriverBindingTest, ALibraryThatCannotServeIsRefusedWithWhatIsWrong) {
  // A file that exists but is not a shared object gives the "cannot be loaded" case.
  Put("garbage.so", "not a library");
  const struct {
    std::string Path;
    std::vector<std::string> Said;
  } Cases[] = {
      {LACKING_LIBRARY, {"The card library " LACKING_LIBRARY, "lacks the function EnableIO."}},
      {Path("absent.so"), {"The card library " + Path("absent.so"), "No such file or directory"}},
      {Path("garbage.so"), {"The card library " + Path("garbage.so"), "cannot be loaded"}},
      {"libzelkdrv.so", {"not an absolute path"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    const std::string Message = LoadDriverLibrary(C.Path);
    for (const std::string& S : C.Said)
      EXPECT_NE(Message.find(S), std::string::npos) << Message;
    // Nothing of a refused library is bound.
    fakedrv::ClearCalls();
    EnableIO(DrvTrue);
    EXPECT_EQ(fakedrv::Names(), std::vector<std::string>{"EnableIO"});
  }
}

TEST_F(DriverBindingTest, TheProgramFindsItsLibraryBesideItselfElseInItsInstalledTree) {
  namespace fs = std::filesystem;
  // Which of the two places hold a library, and where the program then looks.
  const struct {
    bool Beside, Installed;
    const char* Found;
  } Cases[] = {
      {true, false, "bin/libzelkdrv.so"},
      {false, true, "bin/../lib/countertest/libzelkdrv.so"},
      {true, true, "bin/libzelkdrv.so"},
      {false, false, "bin/libzelkdrv.so"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Found);
    // Each case starts from empty folders so files from an earlier case cannot change its answer.
    fs::remove_all(Path("bin"));
    fs::remove_all(Path("lib"));
    fs::create_directories(Path("bin"));
    fs::create_directories(Path("lib/countertest"));
    if (C.Beside)
      Put("bin/libzelkdrv.so", "");
    if (C.Installed)
      Put("lib/countertest/libzelkdrv.so", "");
    // The library beside the program wins. With neither library present, the path beside the
    // program is still returned.
    EXPECT_EQ(DriverLibraryPath(Path("bin/countertest")), Path(C.Found));
  }
}

} // namespace

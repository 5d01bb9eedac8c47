#include "savepos.h"
#include "settings_fixture.h"

#include <sys/stat.h>

namespace {

// A window with a position keeper, as the main window has one.
class TPosForm : public TForm {
public:
  explicit TPosForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormCounterTest");
    SetBounds(207, 234, 621, 207);
    SavePos1 = L.Add<TSavePos>("SavePos1");
    SavePos1->Ini()->SetAutoSave(true);
    SavePos1->Ini()->SetIniSection("Pos");
    L.Finish();
  }
  TSavePos* SavePos1;
};

std::vector<int> Bounds(const TForm* F) {
  return {F->Left(), F->Top(), F->Width(), F->Height()};
}

const char* const Ini = "settings_test.ini";

} // namespace

using SavePosTest = SettingsTest;

TEST_F(SavePosTest, StoredTextIsAppliedAndKeptOnScreen) {
  Screen->SetSize(1024, 768);
  struct Case {
    const char* Text;
    std::vector<int> Expected;
  } Cases[] = {
      {"207,234,621,207", {207, 234, 621, 207}},
      {"1500,100,400,300", {0, 100, 400, 300}},
      {"100,800,400,300", {100, 0, 400, 300}},
      {"-500,100,400,300", {0, 100, 400, 300}},
      {"-300,100,400,300", {-300, 100, 400, 300}},
      {"-400,100,400,300", {0, 100, 400, 300}},
      {"100,-300,400,300", {100, 0, 400, 300}},
      {"100,-299,400,300", {100, -299, 400, 300}},
      {"900,100,400,300", {900, 100, 400, 300}},
      {"abc,100", {207, 100, 621, 207}},
      {"100,50", {100, 50, 621, 207}},
      {"100,50,,", {100, 50, 621, 207}},
      // The window keeps its minimum size; the keeper passes the stored size on unchanged.
      {"1,2,3,4,5", {1, 2, MinFormWidth, MinFormHeight}},
      {"100,50,0,0", {100, 50, MinFormWidth, MinFormHeight}},
      {"-110,50,-5,0", {-110, 50, MinFormWidth, MinFormHeight}},
      {"$10,2147483648,300,200", {16, 234, 300, 200}},
  };
  for (const Case& C : Cases) {
    Put(Ini, std::string("[Pos]\r\nFormCounterTest=") + C.Text + "\r\n");
    auto* F = CreateFormObject<TPosForm>(App.get());
    EXPECT_EQ(Bounds(F), C.Expected) << C.Text;
    F->SavePos1->Ini()->SetIniSection("-"); // keep the next case's file as it is
    TComponent::Free(F);
  }
  Screen->ResetSize();
}

// After the stored bounds are applied, the window's size is kept within the work area of the
// screen it opens on, and a window wholly off every work area is moved onto the nearest part of
// one.
TEST_F(SavePosTest, AStoredSizeIsKeptWithinTheScreenItOpensOn) {
  Screen->SetSize(1024, 768);
  // A panel at the bottom of the primary screen; a second screen left of it.
  Screen->SetWorkAreas({QRect(0, 0, 1024, 740), QRect(-1280, 0, 1280, 1024)});
  struct Case {
    const char* Text;
    std::vector<int> Expected;
  } Cases[] = {
      {"50,50,100000,100000", {50, 50, 1024, 740}},
      {"50,50,2147483647,2147483647", {50, 50, 1024, 740}},
      {"-2147483648,-2147483648,2147483647,2147483647", {0, 0, 1024, 740}},
      {"1000,100,2000,2000", {1000, 100, 1024, 740}},
      {"-1000,100,2000,2000", {-1000, 100, 1280, 1024}},
      {"100,745,400,20", {100, 720, 400, 20}},
      {"207,234,621,207", {207, 234, 621, 207}},
  };
  for (const Case& C : Cases) {
    Put(Ini, std::string("[Pos]\r\nFormCounterTest=") + C.Text + "\r\n");
    auto* F = CreateFormObject<TPosForm>(App.get());
    EXPECT_EQ(Bounds(F), C.Expected) << C.Text;
    F->SavePos1->Ini()->SetIniSection("-");
    TComponent::Free(F);
  }
  Screen->ResetSize();
}

// Where the platform cannot place windows (a Wayland desktop: the compositor places them, and Qt
// reads back a place of its own, such as -3,-30), the keeper moves nothing and writes the left
// and top back as they were read, the designed ones where none was stored, with the window's own
// width and height. An X desktop that reads them later keeps its own rules.
TEST_F(SavePosTest, WhereWindowsCannotBePlacedTheStoredPlaceIsKept) {
  Screen->SetSize(1024, 768);
  Screen->SetCanPlaceWindows(false);
  const struct {
    const char* Stored;
    const char* Written;
  } Cases[] = {
      {"300,200,640,260", "300,200,700,280"},
      {"1500,-900,640,260", "1500,-900,700,280"},
      {"abc,100,640,260", "207,100,700,280"},
      {nullptr, "207,234,700,280"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stored ? C.Stored : "nothing stored");
    Put(Ini, C.Stored ? std::string("[Pos]\r\nFormCounterTest=") + C.Stored + "\r\n" : "");
    auto* F = CreateFormObject<TPosForm>(App.get());
    EXPECT_EQ(F->Widget()->pos(), QPoint(207, 234));
    if (C.Stored) {
      EXPECT_EQ(F->Width(), 640);
      EXPECT_EQ(F->Height(), 260);
    }
    // Resized by the operator, and read back at a place Qt makes up.
    F->Widget()->move(-3, -30);
    F->SetBounds(F->Left(), F->Top(), 700, 280);
    TComponent::Free(F);
    EXPECT_EQ(Get(Ini), std::string("[Pos]\r\nFormCounterTest=") + C.Written + "\r\n");
  }
  Screen->ResetSize();
}

TEST_F(SavePosTest, NoStoredTextKeepsTheDesignedBoundsAndDestroyWritesThem) {
  Put(Ini, "; settings\r\n[Pos]\r\nOther=1\r\n");
  auto* F = CreateFormObject<TPosForm>(App.get());
  EXPECT_EQ(Bounds(F), (std::vector<int>{207, 234, 621, 207}));
  EXPECT_EQ(F->SavePos1->Ini()->SaveName(), "FormCounterTest");
  EXPECT_EQ(F->SavePos1->GetAsString(), "207,234,621,207");
  F->SetBounds(-8, -8, 400, 300);
  EXPECT_EQ(F->SavePos1->GetAsString(), "-8,-8,400,300");
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), "; settings\r\n[Pos]\r\nOther=1\r\nFormCounterTest=-8,-8,400,300\r\n");
}

TEST_F(SavePosTest, WindowComesBackWhereItWasRunAfterRun) {
  Put(Ini, "");
  auto* F = CreateFormObject<TPosForm>(App.get());
  F->Show();
  F->SetBounds(50, 60, 500, 250);
  TComponent::Free(F);
  for (int Run = 0; Run < 3; ++Run) {
    F = CreateFormObject<TPosForm>(App.get());
    F->Show();
    EXPECT_EQ(Bounds(F), (std::vector<int>{50, 60, 500, 250})) << "run " << Run;
    TComponent::Free(F);
  }
  EXPECT_EQ(Get(Ini), "[Pos]\r\nFormCounterTest=50,60,500,250\r\n");
}

TEST_F(SavePosTest, OwnerThatIsNoWindowGivesAndWritesEmptyText) {
  Put(Ini, "[Pos]\r\nHolder=1,2,3,4\r\n");
  TComponent Holder(nullptr);
  Holder.SetName("Holder");
  auto* P = new TSavePos(&Holder);
  P->Ini()->SetSaveName("Holder");
  P->Loaded();
  EXPECT_EQ(P->Form(), nullptr);
  EXPECT_EQ(P->GetAsString(), "");
  P->SetAsString("5,6,7,8"); // no window: nothing to move, nothing fails
  TComponent::Free(P);
  EXPECT_EQ(Get(Ini), "[Pos]\r\nHolder=\r\n");
}

TEST_F(SavePosTest, FailedWriteOnDestroyIsShownAfterwardsAndOtherSavesHappen) {
  Put(Ini, "[Pos]\r\n");
  Put("other.ini", "");
  ASSERT_EQ(chmod(Path(Ini).c_str(), 0444), 0);
  auto* F = CreateFormObject<TPosForm>(App.get());
  // A second keeper on the same window that writes elsewhere.
  auto* Second = new TSavePos(F);
  Second->Ini()->SetIniName(Path("other.ini"));
  Second->Loaded();
  EXPECT_NO_THROW(TComponent::Free(F));
  EXPECT_EQ(Get("other.ini"), "[Pos]\r\nFormCounterTest=207,234,621,207\r\n");
  EXPECT_TRUE(Errors.empty());
  App.reset(); // the shut-down shows what could not be saved
  EXPECT_EQ(Errors,
            std::vector<std::string>{"Unable to write to " + Path(Ini) + ": Permission denied"});
  EXPECT_EQ(Get(Ini), "[Pos]\r\n");
}

/*
 * Checks persistent check boxes on a form. While the form loads, a stored INI value that differs
 * from the design state is applied through the click handler before OnCreate, and each later
 * change is written to the file at once. TBoxForm builds two boxes through TFormLoader and logs
 * every click and the create event, so the tests can compare the order. Other tests map value
 * texts to clamped states, follow the caption when a box is renamed, and check that a failed write
 * is reported without undoing the state.
 */
#include "kparam.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QTest>
#include <sys/stat.h>

namespace {

// The two persistent check boxes of the main window, with handlers that log.
class TBoxForm : public TForm {
public:
  // Swap starts checked and Update unchecked by design. Finish is called last, after every handler
  // is set, and the tests expect stored values to fire these handlers before OnCreate.
  explicit TBoxForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormCounterTest");
    Swap = L.Add<TkCheckBox>("CBSwapEncoder", this);
    Swap->SetCaption("Swap");
    Swap->SetState(cbChecked);
    Swap->SetOnClick([this](TObject*) { Log.push_back("swap " + Swap->GetAsString()); });
    Update = L.Add<TkCheckBox>("CBUpdate", this);
    Update->SetCaption("&Update");
    Update->SetOnClick([this](TObject*) { Log.push_back("update " + Update->GetAsString()); });
    OnCreate = [this](TObject*) { Log.push_back("create"); };
    L.Finish();
  }
  TkCheckBox* Swap;
  TkCheckBox* Update;
  // Events in the order they happened, e.g. "swap 0", "update 1", "create" when both stored values
  // differ from the design.
  std::vector<std::string> Log;
};

// The default INI file of the test program, made in the current folder so that it is used.
const char* const Ini = "settings_test.ini";

} // namespace

using CheckBoxIniTest = SettingsTest;

// Both stored values differ from the design (Swap 0 against checked, Update 1 against unchecked),
// so both handlers run before create. The file is rewritten without quotes, and the captions set
// in code stay.
TEST_F(CheckBoxIniTest, StoredStateDifferentFromDesignClicksBeforeCreateAndIsWrittenBack) {
  // Quoted values read as the bare digit; a rewrite drops the quotes.
  Put(Ini, "[FormCounterTest-Params]\r\nCBSwapEncoder=\"0\"\r\nCBUpdate=\"1\"\r\n");
  auto* F = CreateFormObject<TBoxForm>(App.get());
  EXPECT_EQ(F->Swap->State(), cbUnchecked);
  EXPECT_EQ(F->Update->State(), cbChecked);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"swap 0", "update 1", "create"}));
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCBSwapEncoder=0\r\nCBUpdate=1\r\n");
  EXPECT_EQ(F->Swap->Caption(), "Swap");
  EXPECT_EQ(F->Update->Caption(), "&Update");
  TComponent::Free(F);
}

// Swap's stored "1" equals its design state and Update's key is empty, so nothing is clicked and
// the file keeps its quotes and its empty value.
TEST_F(CheckBoxIniTest, StoredStateEqualToDesignOrAbsentChangesNothing) {
  const std::string Stored = "[FormCounterTest-Params]\r\nCBSwapEncoder=\"1\"\r\nCBUpdate=\r\n";
  Put(Ini, Stored);
  auto* F = CreateFormObject<TBoxForm>(App.get());
  EXPECT_EQ(F->Swap->State(), cbChecked);
  EXPECT_EQ(F->Update->State(), cbUnchecked);
  EXPECT_EQ(F->Log, std::vector<std::string>{"create"});
  EXPECT_EQ(Get(Ini), Stored);

  // Setting the state a box already has runs no click and writes nothing.
  F->Swap->SetChecked(true);
  F->Update->SetChecked(false);
  EXPECT_EQ(Get(Ini), Stored);
  EXPECT_EQ(F->Log.size(), 1u);

  // Each change is written at once; destroying the boxes writes nothing more.
  F->Update->SetChecked(true);
  // The grayed state is written as 2, the enum's integer value, beside Update's 1.
  F->Swap->SetState(cbGrayed);
  const std::string Changed = "[FormCounterTest-Params]\r\nCBSwapEncoder=2\r\nCBUpdate=1\r\n";
  EXPECT_EQ(Get(Ini), Changed);
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), Changed);
}

// Texts parse as decimal or '$' hexadecimal integers, with leading blanks allowed but no trailing
// ones. A text that fails to parse or leaves the signed 32-bit range ends as unchecked. Parsed
// numbers are clamped to 0..2, so 5 gives grayed and -3 unchecked. Grayed is reached even though
// AllowGrayed stays false.
TEST_F(CheckBoxIniTest, ValueTextsGiveClampedStates) {
  struct Case {
    const char* Text;
    TCheckBoxState State;
  } Cases[] = {{"0", cbUnchecked},
               {"1", cbChecked},
               {"2", cbGrayed},
               {"5", cbGrayed},
               {"-3", cbUnchecked},
               {"abc", cbUnchecked},
               {" 2", cbGrayed},
               {"2 ", cbUnchecked},
               {"$2", cbGrayed},
               {"", cbUnchecked},
               {"99999999999", cbUnchecked},
               // '$' and hexadecimal digits of any count, within the signed 32-bit range.
               {"$000000001", cbChecked},
               {"$00000000000000000002", cbGrayed},
               {"  $1", cbChecked},
               {"$7FFFFFFF", cbGrayed},
               {"$7fffffff", cbGrayed},
               {"$80000000", cbUnchecked},
               {"$FFFFFFFF", cbUnchecked},
               {"$1000000002", cbUnchecked},
               {"$", cbUnchecked},
               {"$1g", cbUnchecked},
               {"$ 1", cbUnchecked},
               {"-$1", cbUnchecked},
               {"$1 ", cbUnchecked}};
  // The section "-" switches the box's INI binding off, so these calls read and write no file.
  TkCheckBox Box(nullptr);
  Box.Ini()->SetIniSection("-");
  for (const Case& C : Cases) {
    // Resetting to checked before each case shows that an unparsed text really drops the state to
    // unchecked, rather than leaving the previous case's result.
    Box.SetState(cbChecked);
    Box.SetAsString(C.Text);
    EXPECT_EQ(Box.State(), C.State) << '"' << C.Text << '"';
    // GetAsString gives the state's integer, so every text reads back normalised; "$2", for
    // example, reads back as "2".
    EXPECT_EQ(Box.GetAsString(), std::to_string(int(C.State)));
  }
  EXPECT_FALSE(Box.AllowGrayed());
}

// Worked cases: renaming CBSwap, captioned Swap, to CBSwapEncoder gives SwapEncoder. A caption
// that does not follow the old name, such as &Update, stays as it is, and so does the caption when
// the new name has no prefix, such as SwapBox.
TEST_F(CheckBoxIniTest, CaptionFollowsTheNameWithoutItsPrefix) {
  struct Case {
    const char *OldName, *Before, *NewName, *After;
  } Cases[] = {
      {"", "", "kCheckBox1", "1"},
      {"kCheckBox1", "1", "kCheckBoxSwap", "Swap"},
      {"CBSwap", "Swap", "CBSwapEncoder", "SwapEncoder"},
      {"CBSwap", "Swap", "SwapBox", "Swap"},
      {"CBUpdate", "&Update", "CBUpdateX", "&Update"},
      {"SwapSwap", "Swap", "OtherName", "Swap"},
      {"CBSWAP", "swap", "cbx", "x"},
  };
  for (const Case& C : Cases) {
    TkCheckBox Box(nullptr);
    Box.Ini()->SetIniSection("-");
    // An empty old name means a fresh box that gets its first name here, and its caption follows
    // at once.
    if (*C.OldName)
      Box.SetName(C.OldName);
    Box.SetCaption(C.Before);
    Box.SetName(C.NewName);
    EXPECT_EQ(Box.Caption(), C.After) << C.OldName << " -> " << C.NewName;
  }
  // A plain persistent box strips its own class's name.
  TCheckBoxIni Plain(nullptr);
  Plain.Ini()->SetIniSection("-");
  Plain.SetName("CheckBoxIni3");
  EXPECT_EQ(Plain.Caption(), "3");
}

// Making the file read-only after the form has loaded makes the next write fail. The click must
// still change the state and run the handler, and the error must land in Errors once instead of
// escaping the click.
TEST_F(CheckBoxIniTest, FailedWriteOnUserClickIsShownAndStateStays) {
  Put(Ini, "[FormCounterTest-Params]\r\n");
  auto* F = CreateFormObject<TBoxForm>(App.get());
  ASSERT_EQ(chmod(Path(Ini).c_str(), 0444), 0);
  F->Show();
  // Clicking the QCheckBox itself goes the way a user's click does, not through SetState.
  static_cast<QCheckBox*>(F->Update->Widget())->click();
  EXPECT_EQ(F->Update->State(), cbChecked);
  EXPECT_EQ(F->Log.back(), "update 1");
  EXPECT_EQ(Errors,
            std::vector<std::string>{"Unable to write to " + Path(Ini) + ": Permission denied"});
  // The failed write leaves the file's old text on disk.
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\n");
  TComponent::Free(F);
}

// With the file read-only from the start, both boxes fail to store their loaded states. The form
// must still finish loading with csLoading cleared, and the error appears later, and only once.
TEST_F(CheckBoxIniTest, FailedWriteWhileLoadingIsShownLaterAndTheFormLoads) {
  Put(Ini, "[FormCounterTest-Params]\r\nCBSwapEncoder=0\r\nCBUpdate=1\r\n");
  ASSERT_EQ(chmod(Path(Ini).c_str(), 0444), 0);
  auto* F = CreateFormObject<TBoxForm>(App.get());
  EXPECT_EQ(F->Log, (std::vector<std::string>{"swap 0", "update 1", "create"}));
  EXPECT_EQ(F->Swap->State(), cbUnchecked);
  EXPECT_EQ(F->Update->State(), cbChecked);
  EXPECT_EQ(F->Update->ComponentState() & csLoading, 0u);
  // Both boxes failed to store their loaded state: one box says so once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  QTest::qWait(10);
  EXPECT_EQ(Errors,
            std::vector<std::string>{"Unable to write to " + Path(Ini) + ": Permission denied"});
  TComponent::Free(F);
}

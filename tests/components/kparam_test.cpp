/*
 * Checks TkParam, a value display that opens a numeric keypad form to ask for a new value and
 * stores it in an INI file. The fixture makes an empty default INI, a form named FormCounterTest,
 * and a parameter kParamMult with six decimals, range ±100000 and value 0.071439. Tests answer the
 * keypad through AnswerKeypad or WhenKeypadShows. They check how the BeforeAsk, AfterAsk and
 * AfterSet hooks shape what AskValue returns and what lands in the INI text, under section
 * FormCounterTest-Params and key Mult.
 */
#include "keypad_driver.h"
#include "kparam.h"
#include "settings_fixture.h"

#include <QTest>
#include <memory>

namespace {

// The default INI file of the test program, made in the current folder so that it is used.
const char* const Ini = "components_test.ini";

struct ParamTest : SettingsTest {
  void SetUp() override {
    SettingsTest::SetUp();
    Put(Ini, "");
    Form = new TForm(App.get());
    Form->SetName("FormCounterTest");
    Form->SetBounds(0, 0, 400, 100);
    Param = new TkParam(Form);
    Param->SetParent(Form);
    Param->SetBounds(326, 2, 110, 20);
    Param->SetName("kParamMult");
    Param->SetDesim(6);
    Param->SetMinValue(-100000);
    Param->SetMaxValue(100000);
    Param->SetValue(0.071439);
  }
  // Unanswered is set only by ExpectNoKeypad; deleting a null pointer does nothing.
  void TearDown() override {
    delete Unanswered;
    SettingsTest::TearDown();
  }
  // Fails the test should the keypad open.
  void ExpectNoKeypad() {
    // The handler records a failure and presses Escape so an unexpected keypad cannot hang the
    // test; the timer is kept so it can be deleted before a keypad is wanted.
    Unanswered = WhenKeypadShows([](TFormNumerot* F) {
      ADD_FAILURE() << "the keypad opened";
      PressKey(F, Qt::Key_Escape);
    });
  }
  TForm* Form = nullptr;
  TkParam* Param = nullptr;
  QTimer* Unanswered = nullptr;
};

} // namespace

// The key and caption are the name less "kParam": kParamSpeed gives Speed.
TEST_F(ParamTest, NewParameterShowsZeroAndIsStoredUnderItsShortName) {
  auto* P = new TkParam(Form);
  EXPECT_EQ(P->ValuePanel()->Caption(), "0");
  EXPECT_EQ(P->BevelWidth(), 1);
  EXPECT_EQ(P->LabelWidth(), 30);
  EXPECT_EQ(P->LabelPanel()->Width(), 30);
  EXPECT_EQ(P->MinValue(), 0);
  EXPECT_EQ(P->MaxValue(), 100000);
  EXPECT_EQ(P->Prompt(), "");
  EXPECT_EQ(P->Desim(), 0);
  EXPECT_FALSE(P->BeforeAsk);
  EXPECT_FALSE(P->AfterAsk);
  EXPECT_FALSE(P->AfterSet);
  EXPECT_TRUE(P->OnClick()); // its own ClickAsk
  EXPECT_FALSE(P->Ini()->AutoSave());
  EXPECT_EQ(P->Ini()->GenName(), "Param");
  EXPECT_TRUE(P->Ini()->IsGenNameStored());
  P->SetName("kParamSpeed");
  EXPECT_EQ(P->Caption(), "Speed");
  EXPECT_EQ(P->Ini()->GetKeyName(), "Speed");
  EXPECT_EQ(GetStrPropByName(P, "Prompt", "-"), "");
  EXPECT_TRUE(SetStrPropByName(P, "Prompt", "Factor"));
  EXPECT_EQ(P->Prompt(), "Factor");
}

TEST_F(ParamTest, ConfirmedValueIsShownSavedAndReported) {
  std::vector<std::string> Log;
  Param->AfterSet = [&](TObject* Sender, double& Val) {
    EXPECT_EQ(Sender, Param);
    Log.push_back("after set " + std::to_string(Val) + ", file " + Get(Ini));
    Val = 99; // discarded
    return true;
  };
  AnswerKeypad("1.5");
  EXPECT_TRUE(Param->AskValue());
  EXPECT_EQ(Param->Value(), 1.5);
  EXPECT_EQ(Param->ValuePanel()->Caption(), "1.500000");
  // Saved before AfterSet runs, although AutoSave is off.
  EXPECT_EQ(Log, std::vector<std::string>{
                     "after set 1.500000, file [FormCounterTest-Params]\r\nMult=1.500000\r\n"});
}

TEST_F(ParamTest, CancelledKeypadChangesNothing) {
  // The false argument makes the keypad cancel, so AskValue fails and the file stays empty.
  AnswerKeypad("42", false);
  EXPECT_FALSE(Param->AskValue());
  EXPECT_EQ(Param->Value(), 0.071439);
  EXPECT_EQ(Get(Ini), "");
}

TEST_F(ParamTest, PromptIsThePromptElseTheHintElseTheCaptionElseTheName) {
  struct Case {
    const char *Prompt, *Hint, *Caption, *Want;
  } Cases[] = {{"Factor", "= OldFactor * ( Measured / Counter )", "Multiplier", "Factor"},
               {"", "= OldFactor * ( Measured / Counter )", "Multiplier",
                "= OldFactor * ( Measured / Counter )"},
               {"", "", "Multiplier", "Multiplier"},
               {"", "", "", "kParamMult"}};
  // Each case empties the earlier sources, so the keypad's prompt falls from Prompt to Hint to
  // Caption to the component name; only the shown prompt is checked.
  for (const Case& C : Cases) {
    Param->SetPrompt(C.Prompt);
    Param->SetHint(C.Hint);
    Param->SetCaption(C.Caption);
    std::string Shown;
    WhenKeypadShows([&Shown](TFormNumerot* F) {
      Shown = F->LabelPrompt->Caption();
      PressKey(F, Qt::Key_Escape);
    });
    Param->AskValue();
    EXPECT_EQ(Shown, C.Want);
  }
}

TEST_F(ParamTest, BeforeAskMayVetoOrChooseTheStartingValue) {
  Param->BeforeAsk = [](TObject*, double&) { return false; };
  ExpectNoKeypad();
  EXPECT_FALSE(Param->AskValue()); // an open keypad would have been answered meanwhile
  // Freed so its failing handler does not answer the keypad wanted next.
  delete Unanswered;
  Unanswered = nullptr;

  Param->BeforeAsk = [](TObject*, double& Val) {
    Val = 5;
    return true;
  };
  std::string Start;
  WhenKeypadShows([&Start](TFormNumerot* F) {
    Start = F->EditLuku->Text();
    PressKey(F, Qt::Key_Return);
  });
  EXPECT_TRUE(Param->AskValue());
  // The start value chosen by BeforeAsk appears with six decimals, and Return accepts it.
  EXPECT_EQ(Start, "5.000000");
  EXPECT_EQ(Param->Value(), 5);
}

TEST_F(ParamTest, AfterAskMayDropOrAdjustTheEnteredValue) {
  Param->AfterAsk = [](TObject*, double&) { return false; };
  AnswerKeypad("3");
  EXPECT_FALSE(Param->AskValue());
  EXPECT_EQ(Param->Value(), 0.071439);
  EXPECT_EQ(Get(Ini), "");

  // Doubled after entry: 3 becomes 6, both as the value and as what is saved.
  Param->AfterAsk = [](TObject*, double& Val) {
    Val *= 2;
    return true;
  };
  AnswerKeypad("3");
  EXPECT_TRUE(Param->AskValue());
  EXPECT_EQ(Param->Value(), 6);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=6.000000\r\n");
}

// AfterSet's veto changes only what AskValue returns; by then the value is set and written.
TEST_F(ParamTest, AfterSetVetoStillLeavesTheValueSetAndSaved) {
  Param->AfterSet = [](TObject*, double&) { return false; };
  AnswerKeypad("7");
  EXPECT_FALSE(Param->AskValue());
  EXPECT_EQ(Param->Value(), 7);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=7.000000\r\n");
}

// With AutoSave the value write stores Mult=8.000000 before AfterSet runs, and AfterChange fires
// once.
TEST_F(ParamTest, WithAutoSaveTheValueWriteItselfStores) {
  Param->Ini()->SetAutoSave(true);
  int Changes = 0;
  Param->AfterChange = [&](TObject*, double&) { ++Changes; };
  Param->AfterSet = [&](TObject*, double&) {
    EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nMult=8.000000\r\n");
    return true;
  };
  AnswerKeypad("8");
  EXPECT_TRUE(Param->AskValue());
  EXPECT_EQ(Changes, 1);
}

TEST_F(ParamTest, ClickAsksUnlessTheFormBindsItsOwnHandler) {
  Form->Show();
  AnswerKeypad("2");
  QTest::mouseClick(Param->ValuePanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(Param->Value(), 2);
  AnswerKeypad("4");
  QTest::mouseClick(Param->LabelPanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(Param->Value(), 4);

  int Own = 0;
  // Once the form binds its own OnClick, clicks call it with Param as sender and no keypad opens,
  // so the value stays 4.
  Param->SetOnClick([&](TObject* Sender) {
    EXPECT_EQ(Sender, Param);
    ++Own;
  });
  ExpectNoKeypad();
  QTest::mouseClick(Param->ValuePanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(Param->Value(), 4);
}

#include "accessible_listener.h"
#include "application.h"
#include "keypad_driver.h"
#include "numtext.h"
#include "separators.h"
#include "shown_text.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// The multiplier's prompt, value and bounds, as the main window asks for them.
const char* const Prompt = "= OldFactor * ( Measured / Counter )";

struct KeypadTest : SeparatorTest {
  TApplication App;
  std::vector<std::string> Errors;
  void SetUp() override {
    SeparatorTest::SetUp();
    UseSeparators('.', ',');
    App.ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
  }
  void TearDown() override {
    EXPECT_TRUE(Errors.empty());
    SeparatorTest::TearDown();
  }
};

// What the dialog shows after one key.
struct Shown {
  std::string Text;
  double Result;
  bool Selected;
  bool Over = false, Under = false;
};

// Types each key in turn and checks the display line, the live result, the selection, the
// markers and the OK button after each; then cancels.
void CheckKeys(const std::vector<std::pair<std::string, Shown>>& Steps) {
  WhenKeypadShows([Steps](TFormNumerot* F) {
    for (const auto& [Keys, Want] : Steps) {
      TypeChars(F, Keys);
      SCOPED_TRACE("after " + Keys);
      EXPECT_EQ(F->EditLuku->Text(), Want.Text);
      EXPECT_DOUBLE_EQ(F->Result()->GetValue(), Want.Result);
      EXPECT_EQ(F->EditLuku->SelLength(), Want.Selected ? int(Want.Text.size()) : 0);
      EXPECT_EQ(F->ErrorOver->Visible(), Want.Over);
      EXPECT_EQ(F->ErrorUnder->Visible(), Want.Under);
      EXPECT_EQ(F->ButtonOK->Visible(), !Want.Over && !Want.Under);
    }
    PressKey(F, Qt::Key_Escape);
  });
}

bool Ask(double& Value, int Desim = 6, double Min = -100000, double Max = 100000) {
  return InputNumber(Prompt, Value, Desim, Min, Max);
}

} // namespace

// A screen reader hears the keypad through the control the keypad keeps active, which has the
// focus: OK's description is what the display shows, told once at each change; when OK goes, the
// marker that shows why becomes the active control, its description the display and its limit,
// and the space bar on it loads the limit.
TEST_F(KeypadTest, AScreenReaderHearsTheDisplayThroughTheActiveControl) {
  AccessibleListener Listener;
  double Value = 0.071439;
  WhenKeypadShows([](TFormNumerot* F) {
    const auto Told = [](TControl* C) {
      std::vector<std::string> Out;
      for (const QString& D : AccessibleListener::DescriptionsOf(C->Widget()))
        Out.push_back(D.toStdString());
      return Out;
    };
    const auto Focused = [F] { return TControl::OfWidget(F->Widget()->focusWidget()); };
    EXPECT_EQ(Told(F->ButtonOK), std::vector<std::string>{"0.071439"});
    TypeChars(F, "2x3");
    TypeChars(F, "x"); // the pending operator is settled: 6x
    TypeChars(F, "\b=");
    EXPECT_EQ(Told(F->ButtonOK),
              (std::vector<std::string>{"0.071439", "2", "2x", "2x3", "6x", "6", "6.000000"}));
    EXPECT_EQ(Focused(), F->ButtonOK);
    TypeChars(F, "999999");
    EXPECT_FALSE(F->ButtonOK->Visible());
    ASSERT_EQ(Focused(), F->ErrorOver);
    EXPECT_EQ(Told(F->ButtonOK).back(), "99999"); // not told while OK is gone
    EXPECT_EQ(AccessibleListener::Read(F->ErrorOver->Widget(), QAccessible::Description),
              "999999; loads the upper limit, 100,000.000000");
    TypeChars(F, "9");
    EXPECT_EQ(Told(F->ErrorOver).back(), "9999999; loads the upper limit, 100,000.000000");
    PressKey(F, Qt::Key_Space);
    EXPECT_EQ(F->EditLuku->Text(), "100,000.000000");
    EXPECT_EQ(Focused(), F->ButtonOK);
    EXPECT_EQ(Told(F->ButtonOK).back(), "100,000.000000");
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

// Tab goes round the whole keypad from OK: the keys in their order, then the display line (the
// starting value and the step keys included), and back to the keys; the space bar presses the
// starting value as a click does.
TEST_F(KeypadTest, TabGoesRoundEveryControlOfTheKeypadInItsOrder) {
  double Value = 0.071439;
  WhenKeypadShows([](TFormNumerot* F) {
    std::vector<std::string> Visited;
    for (int I = 0; I < 24; ++I) {
      PressKey(F, Qt::Key_Tab);
      Visited.push_back(
          AccessibleListener::Read(F->Widget()->focusWidget(), QAccessible::Name).toStdString());
    }
    EXPECT_EQ(Visited, (std::vector<std::string>{"Change sign",
                                                 "Starting value",
                                                 "Keypad display",
                                                 "Step up",
                                                 "Step down",
                                                 "7",
                                                 "8",
                                                 "9",
                                                 "Subtract",
                                                 "Backspace",
                                                 "4",
                                                 "5",
                                                 "6",
                                                 "Add",
                                                 "Equals",
                                                 "1",
                                                 "2",
                                                 "3",
                                                 "Divide",
                                                 "Cancel",
                                                 "0",
                                                 "Decimal point",
                                                 "Multiply",
                                                 "OK"}));
    TypeChars(F, "5");
    ASSERT_EQ(F->EditLuku->Text(), "5");
    F->CounterOrig->Widget()->setFocus();
    PressKey(F, Qt::Key_Space);
    EXPECT_EQ(F->EditLuku->Text(), "0.071439");
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

// The step keys are reached by Tab and pressed by the space bar, as the other keys are; a click
// leaves the focus where it was, so that holding an arrow with the mouse repeats it.
TEST_F(KeypadTest, TheStepKeysArePressedByTheSpaceBarAndRepeatWhenHeld) {
  double Value = 0;
  WhenKeypadShows([](TFormNumerot* F) {
    QWidget* Up = F->SpinButtonLuku->UpButton();
    QWidget* Down = F->SpinButtonLuku->DownButton();
    Up->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(F->Widget()->focusWidget(), Up);
    PressKey(F, Qt::Key_Space);
    EXPECT_EQ(F->EditLuku->Text(), "1.000000");
    // Then OK is the active control again, as after every key of the keypad.
    EXPECT_EQ(F->Widget()->focusWidget(), F->ButtonOK->Widget());
    Down->setFocus(Qt::TabFocusReason);
    PressKey(F, Qt::Key_Space);
    EXPECT_EQ(F->EditLuku->Text(), "0.000000");

    F->ButtonOK->Widget()->setFocus();
    QTest::mousePress(Up, Qt::LeftButton);
    QTest::qWait(1200);
    QTest::mouseRelease(Up, Qt::LeftButton);
    EXPECT_EQ(F->Widget()->focusWidget(), F->ButtonOK->Widget());
    EXPECT_GE(F->Result()->GetValue(), 5) << F->EditLuku->Text();
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

// Without a screen reader the focus stays as it always was when OK goes: the space bar does not
// load a limit.
TEST_F(KeypadTest, WithoutAScreenReaderTheMarkerDoesNotTakeTheFocus) {
  double Value = 0;
  WhenKeypadShows([](TFormNumerot* F) {
    ASSERT_FALSE(QAccessible::isActive());
    TypeChars(F, "9999999");
    ASSERT_TRUE(F->ErrorOver->Visible());
    EXPECT_NE(F->Widget()->focusWidget(), F->ErrorOver->Widget());
    PressKey(F, Qt::Key_Space);
    EXPECT_EQ(F->EditLuku->Text(), "9999999");
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, OpensOnTheStartingValueSelectedWithTheLimitsAndOkFocused) {
  double Value = 0.071439;
  WhenKeypadShows([](TFormNumerot* F) {
    EXPECT_EQ(F->LabelPrompt->Caption(), Prompt);
    EXPECT_EQ(F->EditLuku->Text(), "0.071439");
    EXPECT_EQ(F->EditLuku->SelStart(), 0);
    EXPECT_EQ(F->EditLuku->SelLength(), 8);
    EXPECT_EQ(F->CounterOrig->Value(), 0.071439);
    EXPECT_EQ(F->CounterOrig->ValuePanel()->Caption(), "0.071439");
    EXPECT_EQ(F->ErrorOver->Caption(), "100,000.000000");
    EXPECT_EQ(F->ErrorUnder->Caption(), "-100,000.000000");
    EXPECT_FALSE(F->ErrorOver->Visible());
    EXPECT_FALSE(F->ErrorUnder->Visible());
    EXPECT_TRUE(F->ButtonOK->Visible());
    EXPECT_EQ(F->Widget()->focusWidget(), F->ButtonOK->Widget());
    EXPECT_EQ(F->Operator(), ' ');
    TypeChars(F, "5"); // replaces the starting value
    EXPECT_EQ(F->EditLuku->Text(), "5");
    EXPECT_EQ(F->EditLuku->SelLength(), 0);
    PressKey(F, Qt::Key_Return);
  });
  EXPECT_TRUE(Ask(Value));
  EXPECT_EQ(Value, 5);
  // The registers lived for that one question.
  EXPECT_EQ(FormNumerot->Operand(), nullptr);
  EXPECT_EQ(FormNumerot->Entry(), nullptr);
  EXPECT_EQ(FormNumerot->Result(), nullptr);
}

TEST_F(KeypadTest, PendingOperationIsTheResultWithoutEquals) {
  double Value = 0.071439;
  CheckKeys({{"1", {"1", 1, false}},
             {"2", {"12", 12, false}},
             {"+", {"12+", 12, false}},
             {"3", {"12+3", 15, false}}});
  EXPECT_FALSE(Ask(Value));
  EXPECT_EQ(Value, 0.071439);
  AnswerKeypad("12+3");
  EXPECT_TRUE(Ask(Value));
  EXPECT_EQ(Value, 15);
}

TEST_F(KeypadTest, OperationsChainAndBackspaceTakesBackAnOperator) {
  double Value = 0;
  CheckKeys({{"12+\b", {"12", 12, false}}, // the operator goes; 12 as typed digits
             {"\b", {"1", 1, false}},
             {"2x+", {"0+", 0, false}}, // the multiplication by an empty entry gave 0
             {"7=", {"7.000000", 7, true}},
             {"/0=", {"7.000000", 7, true}}, // division by zero leaves the dividend
             {"+1/4", {"8/4", 2, false}},    // left to right, no precedence
             {"=", {"2.000000", 2, true}},
             {"3", {"3", 3, false}}}); // the next digit replaces a result
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, FirstOperandShowsAtMostThreeDecimalsButCountsInFull) {
  double Value = 0;
  CheckKeys({{"1.23456+", {"1.235+", 1.23456, false}}, {"1", {"1.235+1", 2.23456, false}}});
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, OutOfRangeResultHidesOkAndShowsItsMarkerBeforeEquals) {
  double Value = 1;
  WhenKeypadShows([](TFormNumerot* F) {
    TypeChars(F, "2-5");
    EXPECT_EQ(F->EditLuku->Text(), "2-5");
    EXPECT_EQ(F->Result()->GetValue(), -3);
    EXPECT_TRUE(F->ErrorUnder->Visible());
    EXPECT_FALSE(F->ErrorOver->Visible());
    EXPECT_FALSE(F->ButtonOK->Visible());
    PressKey(F, Qt::Key_Return); // OK is hidden: Enter confirms nothing
    EXPECT_EQ(F->ModalResult(), mrNone);
    TypeChars(F, "=");
    EXPECT_EQ(F->EditLuku->Text(), "-3.00");
    EXPECT_EQ(F->EditLuku->SelLength(), 5);
    QTest::mouseClick(F->ErrorUnder->Widget(), Qt::LeftButton);
    EXPECT_EQ(F->EditLuku->Text(), "0.00");
    EXPECT_FALSE(F->ErrorUnder->Visible());
    EXPECT_TRUE(F->ButtonOK->Visible());
    EXPECT_EQ(F->Widget()->focusWidget(), F->ButtonOK->Widget());
    PressKey(F, Qt::Key_Return);
  });
  EXPECT_TRUE(Ask(Value, 2, 0, 100));
  EXPECT_EQ(Value, 0);
}

TEST_F(KeypadTest, OverMarkerLoadsTheLimitAsItsCaptionReadsIt) {
  double Value = 1;
  WhenKeypadShows([](TFormNumerot* F) {
    EXPECT_EQ(F->ErrorOver->Caption(), "1.24");
    TypeChars(F, "5");
    EXPECT_TRUE(F->ErrorOver->Visible());
    QTest::mouseClick(F->ErrorOver->Widget(), Qt::RightButton); // any button
    EXPECT_EQ(F->Result()->GetValue(), 1.24);
    EXPECT_EQ(F->EditLuku->Text(), "1.24");
    EXPECT_TRUE(F->ErrorOver->Visible()); // 1.24 is still over 1.235
    EXPECT_FALSE(F->ButtonOK->Visible());
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value, 2, 0, 1.235));
  EXPECT_EQ(Value, 1);
}

TEST_F(KeypadTest, KeyMapOfTheKeyboard) {
  double Value = 2.5;
  CheckKeys({{"3*2", {"3*2", 6, false}},
             {"X", {"3*2", 6, false}}, // the capital X is no operator
             {"x2", {"6x2", 12, false}},
             {",5", {"6x2.5", 15, false}},
             {"\x7f", {"2.500000", 2.5, true}}, // delete: back to the starting value
             {"9.", {"9.", 9, false}},
             {"a%&(", {"9.", 9, false}}, // no key
             {"\b\b", {"", 0, false}},
             {"-", {"0-", 0, false}}});
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, NoTypedCharacterReachesAControlOfTheDialog) {
  double Value = 1;
  WhenKeypadShows([](TFormNumerot* F) {
    F->EditLuku->Widget()->setFocus();
    static_cast<QLineEdit*>(F->EditLuku->Widget())->setReadOnly(false);
    TypeChars(F, "4a");
    EXPECT_EQ(F->EditLuku->Text(), "4"); // the keypad's 4, not the edit's own typing
    static_cast<QLineEdit*>(F->EditLuku->Widget())->setReadOnly(true);
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, StartingValueComesBackFromTheArrowAndThePanel) {
  double Value = 7;
  WhenKeypadShows([](TFormNumerot* F) {
    // The starting value's panel has no caption to click: its whole face is the value.
    for (TControl* Restore : {static_cast<TControl*>(F->LabelTo),
                              static_cast<TControl*>(F->CounterOrig->ValuePanel())}) {
      TypeChars(F, "3+4");
      QTest::mouseClick(Restore->Widget(), Qt::LeftButton);
      EXPECT_EQ(F->Operator(), ' ') << Restore->Name();
      EXPECT_EQ(F->EditLuku->Text(), "7.000000");
      EXPECT_EQ(F->EditLuku->SelLength(), 8);
      EXPECT_TRUE(F->Entry()->IsLoaded());
    }
    PressKey(F, Qt::Key_Escape);
  });
  EXPECT_FALSE(Ask(Value));
}

TEST_F(KeypadTest, SpinButtonsStepTheEntryAndKeepItsStage) {
  double Value = 2.5;
  WhenKeypadShows([](TFormNumerot* F) {
    QTest::mouseClick(F->SpinButtonLuku->UpButton(), Qt::LeftButton);
    EXPECT_EQ(F->EditLuku->Text(), "3.500000");
    EXPECT_EQ(F->EditLuku->SelLength(), 8); // still Loaded
    TypeChars(F, "2.50");
    QTest::mouseClick(F->SpinButtonLuku->UpButton(), Qt::LeftButton);
    EXPECT_EQ(F->EditLuku->Text(), "3.50");
    QTest::mouseClick(F->SpinButtonLuku->DownButton(), Qt::LeftButton);
    QTest::mouseClick(F->SpinButtonLuku->DownButton(), Qt::LeftButton);
    EXPECT_EQ(F->EditLuku->Text(), "1.50");
    TypeChars(F, "1");
    EXPECT_EQ(F->EditLuku->Text(), "1.501");
    PressKey(F, Qt::Key_Return);
  });
  EXPECT_TRUE(Ask(Value));
  EXPECT_DOUBLE_EQ(Value, 1.501);
}

TEST_F(KeypadTest, OnScreenKeysDoWhatTheKeyboardDoes) {
  double Value = 0;
  WhenKeypadShows([](TFormNumerot* F) {
    auto Click = [](TButton* B) { QTest::mouseClick(B->Widget(), Qt::LeftButton); };
    for (TButton* B : {F->Button1, F->Button2, F->Button3, F->Button4, F->Button5, F->Button6,
                       F->Button7, F->Button8, F->Button9, F->Button0})
      Click(B);
    EXPECT_EQ(F->EditLuku->Text(), "1234567890");
    for (TButton* B : {F->ButtonBS, F->ButtonBS, F->ButtonBS, F->ButtonBS, F->ButtonBS, F->ButtonBS,
                       F->ButtonBS, F->ButtonBS, F->ButtonBS})
      Click(B);
    for (TButton* B :
         {F->ButtonSign, F->ButtonDes, F->Button5, F->ButtonMul, F->Button4, F->ButtonPlus,
          F->Button2, F->ButtonDiv, F->Button2, F->ButtonMiinus, F->Button1})
      Click(B);
    EXPECT_EQ(F->EditLuku->Text(), "-2-1"); // (-1.5 x 4 + 2) / 2, then minus 1
    EXPECT_EQ(F->Result()->GetValue(), -3);
    Click(F->ButtonResult);
    EXPECT_EQ(F->EditLuku->Text(), "-3.000000");
    Click(F->ButtonOK);
  });
  EXPECT_TRUE(Ask(Value));
  EXPECT_EQ(Value, -3);
}

TEST_F(KeypadTest, EscapeCancelAndTheCloseBoxLeaveTheValue) {
  for (int Way = 0; Way < 3; ++Way) {
    double Value = 0.071439;
    WhenKeypadShows([Way](TFormNumerot* F) {
      TypeChars(F, "42");
      if (Way == 0)
        PressKey(F, Qt::Key_Escape);
      else if (Way == 1)
        QTest::mouseClick(F->ButtonCancel->Widget(), Qt::LeftButton);
      else
        F->Widget()->close();
    });
    EXPECT_FALSE(Ask(Value)) << Way;
    EXPECT_EQ(Value, 0.071439);
  }
}

TEST_F(KeypadTest, ClosingWithOkOutOfRangeShowsTheDialogAgainWithWhatWasTyped) {
  double Value = 1;
  int Shows = 0;
  WhenKeypadShows([&Shows](TFormNumerot* F) {
    ++Shows;
    TypeChars(F, "250");
    F->SetModalResult(mrOk); // as if OK were pressed while hidden
    WhenKeypadShows([&Shows](TFormNumerot* F) {
      ++Shows;
      EXPECT_EQ(F->EditLuku->Text(), "250");
      TypeChars(F, "\b");
      PressKey(F, Qt::Key_Return);
    });
  });
  EXPECT_TRUE(Ask(Value, 0, 0, 100));
  EXPECT_EQ(Shows, 2);
  EXPECT_EQ(Value, 25);
}

TEST_F(KeypadTest, OneFormForEveryQuestionWithNewRegisters) {
  double Value = 1;
  AnswerKeypad("9+", false);
  EXPECT_FALSE(Ask(Value));
  TFormNumerot* First = FormNumerot;
  ASSERT_NE(First, nullptr);
  WhenKeypadShows([](TFormNumerot* F) {
    EXPECT_EQ(F->Operator(), ' ');
    EXPECT_EQ(F->EditLuku->Text(), "3");
    EXPECT_EQ(F->LabelPrompt->Caption(), "Second");
    PressKey(F, Qt::Key_Return);
  });
  Value = 3;
  EXPECT_TRUE(InputNumber("Second", Value, -1, 0, 10));
  EXPECT_EQ(FormNumerot, First);
  EXPECT_EQ(Value, 3);
}

TEST_F(KeypadTest, ShownWithoutAQuestionItClosesItselfAndTouchesNoRegister) {
  double Value = 1;
  AnswerKeypad("", false);
  Ask(Value); // makes the shared form
  EXPECT_EQ(FormNumerot->ShowModal(), mrCancel);
  EXPECT_EQ(FormNumerot->Entry(), nullptr);
  // Keys that reach it meanwhile do nothing either.
  FormNumerot->Number(5);
  FormNumerot->Oper('+');
  FormNumerot->BS();
  FormNumerot->UpdateDisplay();
  EXPECT_EQ(FormNumerot->Operator(), ' ');
}

TEST_F(KeypadTest, LaidOutAsTheKeypad) {
  double Value = 0;
  AnswerKeypad("", false);
  Ask(Value);
  TFormNumerot* F = FormNumerot;
  EXPECT_EQ(F->Caption(), "Input");
  EXPECT_EQ(F->Width(), 412); // inside a 420 x 457 window
  EXPECT_EQ(F->Height(), 426);
  EXPECT_EQ(F->Position(), poScreenCenter);
  EXPECT_TRUE(F->KeyPreview());
  EXPECT_EQ(F->ActiveControl(), F->ButtonOK);
  EXPECT_EQ(F->PanelKysymys->Align(), alTop);
  EXPECT_EQ(F->PanelKysymys->Height(), 137);
  EXPECT_EQ(F->PanelKysymys->Color(), 16744576);
  EXPECT_EQ(F->PanelKysymysTeksti->Height(), 64);
  EXPECT_EQ(F->PanelSyotto->Height(), 71);
  EXPECT_EQ(F->PanelSyotto->Color(), 12615680);
  EXPECT_EQ(F->LabelPrompt->Color(), 16777088);
  EXPECT_TRUE(F->LabelPrompt->WordWrap());
  EXPECT_FALSE(F->LabelPrompt->AutoSize());
  EXPECT_EQ(F->LabelPrompt->Font().Height, -21);
  EXPECT_EQ(F->CounterOrig->Color(), clLime);
  EXPECT_EQ(F->CounterOrig->BevelWidth(), 2);
  EXPECT_EQ(F->CounterOrig->Font().Height, -19);
  EXPECT_EQ(F->EditLuku->Color(), 8454143);
  EXPECT_TRUE(F->EditLuku->ReadOnly());
  EXPECT_FALSE(F->EditLuku->HideSelection());
  EXPECT_EQ(F->ErrorOver->Font().Color, clRed);
  EXPECT_EQ(F->SpinButtonLuku->Align(), alRight);
  EXPECT_EQ(F->SpinButtonLuku->Width(), 57);
  EXPECT_EQ(F->SpinButtonLuku->Height(), 63);
  EXPECT_EQ(F->GroupBoxNumerot->Color(), 8421440);
  EXPECT_TRUE(F->ButtonOK->Default());
  EXPECT_EQ(F->ButtonOK->ModalResult(), mrOk);
  EXPECT_TRUE(F->ButtonCancel->Cancel());
  EXPECT_EQ(F->ButtonCancel->ModalResult(), mrCancel);
  EXPECT_EQ(F->ButtonCancel->Font().Height, 20);

  struct Key {
    TButton* Button;
    const char* Caption;
    int Left, Top, Width, Height, TabOrder;
  } Keys[] = {
      {F->Button7, "7", 16, 16, 59, 47, 0},
      {F->Button8, "8", 88, 16, 59, 47, 1},
      {F->Button9, "9", 160, 16, 59, 47, 2},
      {F->ButtonDiv, "/", 240, 16, 59, 47, 13},
      {F->ButtonCancel, "Cancel", 320, 16, 65, 47, 14},
      {F->Button4, "4", 16, 80, 59, 47, 5},
      {F->Button5, "5", 88, 80, 59, 47, 6},
      {F->Button6, "6", 160, 80, 59, 47, 7},
      {F->ButtonMul, "x", 240, 80, 59, 47, 17},
      {F->ButtonBS, "<=", 320, 80, 65, 47, 4},
      {F->Button1, "1", 16, 144, 59, 47, 10},
      {F->Button2, "2", 88, 144, 59, 47, 11},
      {F->Button3, "3", 160, 144, 59, 47, 12},
      {F->ButtonMiinus, "-", 240, 144, 59, 47, 3},
      {F->ButtonResult, "=", 320, 144, 65, 47, 9},
      {F->Button0, "0", 16, 208, 59, 48, 15},
      {F->ButtonSign, "+/-", 88, 208, 59, 48, 19},
      {F->ButtonDes, ".", 160, 208, 59, 47, 16},
      {F->ButtonPlus, "+", 240, 208, 59, 47, 8},
      {F->ButtonOK, "OK", 320, 208, 65, 47, 18},
  };
  std::vector<std::pair<int, TButton*>> ByTab;
  for (const Key& K : Keys) {
    SCOPED_TRACE(K.Caption);
    EXPECT_EQ(K.Button->Caption(), K.Caption);
    EXPECT_EQ((std::vector<int>{K.Button->Left(), K.Button->Top(), K.Button->Width(),
                                K.Button->Height(), K.Button->TabOrder()}),
              (std::vector<int>{K.Left, K.Top, K.Width, K.Height, K.TabOrder}));
    EXPECT_EQ(K.Button->Parent(), F->GroupBoxNumerot);
    ByTab.push_back({K.TabOrder, K.Button});
  }
  for (int D = 0; D <= 9; ++D)
    EXPECT_EQ(static_cast<TButton*>(F->FindComponent("Button" + std::to_string(D)))->Tag, D);
  // The focus goes round the keys in their tab order.
  std::sort(ByTab.begin(), ByTab.end());
  for (size_t I = 0; I + 1 < ByTab.size(); ++I) {
    QWidget* W = ByTab[I].second->Widget()->nextInFocusChain();
    while (!(W->focusPolicy() & Qt::TabFocus))
      W = W->nextInFocusChain();
    EXPECT_EQ(W, ByTab[I + 1].second->Widget()) << ByTab[I].first;
  }
}

// The starting value is still selected once the window has settled, so that the first digit
// visibly replaces it; likewise when the dialog shows again after an OK out of range.
TEST_F(KeypadTest, TheLoadedValueStaysSelectedOnceTheDialogHasSettled) {
  double Value = 0.071439;
  int Shows = 0;
  WhenKeypadShows([&Shows](TFormNumerot* F) {
    ++Shows;
    QTest::qWait(100);
    EXPECT_EQ(F->EditLuku->Text(), "0.071439");
    EXPECT_EQ(static_cast<QLineEdit*>(F->EditLuku->Widget())->selectedText(), "0.071439");
    TypeChars(F, "*3000000=");
    ASSERT_TRUE(F->ErrorOver->Visible());
    // OK out of range (the window system's close box cannot do it; a stray message could).
    F->SetModalResult(mrOk);
    WhenKeypadShows([&Shows](TFormNumerot* G) {
      ++Shows;
      QTest::qWait(100);
      EXPECT_EQ(G->EditLuku->Text(), "214,317.000000");
      EXPECT_EQ(static_cast<QLineEdit*>(G->EditLuku->Widget())->selectedText(), "214,317.000000");
      PressKey(G, Qt::Key_Escape);
    });
  });
  EXPECT_FALSE(Ask(Value));
  EXPECT_EQ(Shows, 2);
}

// The starting value's panel and the display line show the largest values the keypad takes
// whole, in a smaller font.
TEST_F(KeypadTest, TheStartingValueShowsWhole) {
  for (double Start : {8001.0, -100000.0, 100000.0}) {
    SCOPED_TRACE(Start);
    double Value = Start;
    WhenKeypadShows([Start](TFormNumerot* F) {
      const QString Whole = QString::fromStdString(FormatDesim(6, Start));
      QFont Drawn;
      EXPECT_EQ(F->CounterOrig->ValuePanel()->FittedText(&Drawn), Whole);
      EXPECT_LE(QFontMetrics(Drawn).horizontalAdvance(Whole),
                F->CounterOrig->ValuePanel()->ClientRect().width());
      // The display line shows it whole too: the edit scrolls to its end otherwise.
      auto* Display = static_cast<QLineEdit*>(F->EditLuku->Widget());
      EXPECT_EQ(Display->text(), Whole);
      EXPECT_TRUE(ShowsWholeText(Display));
      PressKey(F, Qt::Key_Escape);
    });
    Ask(Value);
  }
}

TEST_F(KeypadTest, OpensInTheMiddleOfTheScreen) {
  Screen->SetSize(1024, 768);
  double Value = 0;
  WhenKeypadShows([](TFormNumerot* F) {
    EXPECT_EQ(F->Left(), (1024 - F->Width()) / 2);
    EXPECT_EQ(F->Top(), (768 - F->Height()) / 2);
    PressKey(F, Qt::Key_Escape);
  });
  Ask(Value);
  Screen->ResetSize();
}

TEST_F(KeypadTest, ASecondQuestionWhileOneIsOpenIsRefused) {
  double Value = 1, Inner = 2;
  WhenKeypadShows([&Inner](TFormNumerot* F) {
    EXPECT_THROW(F->Ask("Inner", Inner, 0, 10, 0), Exception);
    EXPECT_NE(F->Result(), nullptr); // the open question keeps its registers
    TypeChars(F, "7");
    PressKey(F, Qt::Key_Return);
  });
  EXPECT_TRUE(Ask(Value));
  EXPECT_EQ(Value, 7);
  EXPECT_EQ(Inner, 2);
}

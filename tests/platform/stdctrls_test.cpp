#include "extctrls.h"
#include "formloader.h"
#include "platform_fixture.h"
#include "shown_text.h"
#include "stdctrls.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using StdCtrlsTest = PlatformTest;

// Counts every Click it gets, as a descendant overriding Click would.
class TCountingCheckBox : public TCheckBox {
public:
  using TCheckBox::TCheckBox;
  void Click() override {
    ++Clicks;
    States.push_back(State());
    TCheckBox::Click();
  }
  int Clicks = 0;
  std::vector<TCheckBoxState> States;
};

Qt::CheckState Shown(TCheckBox* B) {
  return static_cast<QCheckBox*>(B->Widget())->checkState();
}

// Qt's style shades the face of a group box a little.
bool Near(const QColor& A, const QColor& B) {
  return std::abs(A.red() - B.red()) <= 3 && std::abs(A.green() - B.green()) <= 3 &&
         std::abs(A.blue() - B.blue()) <= 3;
}

// How many pixels of the control's picture have exactly the colour C.
int PixelsOf(TControl* Control, const QColor& C) {
  const QImage I = Control->Widget()->grab().toImage();
  int N = 0;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      N += I.pixelColor(X, Y) == C;
  return N;
}

} // namespace

TEST_F(StdCtrlsTest, CheckBoxClicksOnEveryChangeAndOnlyThen) {
  auto* B = new TCountingCheckBox(Form);
  B->SetParent(Form);
  int Handler = 0;
  B->SetOnClick([&](TObject* S) {
    EXPECT_EQ(S, B);
    ++Handler;
  });
  B->SetChecked(false); // already unchecked
  EXPECT_EQ(B->Clicks, 0);
  B->SetChecked(true);
  B->SetChecked(true);
  B->SetState(cbGrayed);
  B->SetState(cbUnchecked);
  EXPECT_EQ(B->Clicks, 3);
  EXPECT_EQ(Handler, 3);
  EXPECT_EQ(B->States, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  EXPECT_FALSE(B->Checked());
}

TEST_F(StdCtrlsTest, CheckBoxStateGivenWhileLoadingClicksNobody) {
  TFormLoader L(Form, "FormLoading");
  auto* B = L.Add<TCountingCheckBox>("CBSwap", Form);
  int Handler = 0;
  B->SetOnClick([&](TObject*) { ++Handler; }); // bound before the designed state
  B->SetState(cbChecked);
  B->SetState(cbGrayed);
  EXPECT_EQ(Shown(B), Qt::PartiallyChecked);
  L.Finish();
  EXPECT_EQ(B->Clicks, 0);
  EXPECT_EQ(Handler, 0);
  EXPECT_EQ(B->State(), cbGrayed);
  EXPECT_EQ(Shown(B), Qt::PartiallyChecked);
  // Once loaded, a change is a change again.
  B->SetState(cbChecked);
  EXPECT_EQ(B->Clicks, 1);
  EXPECT_EQ(Handler, 1);
}

TEST_F(StdCtrlsTest, UserClicksCycleThroughStatesAndClickOnce) {
  struct Case {
    bool AllowGrayed;
    TCheckBoxState From, To;
  } Cases[] = {{false, cbUnchecked, cbChecked}, {false, cbChecked, cbUnchecked},
               {false, cbGrayed, cbChecked},    {true, cbUnchecked, cbGrayed},
               {true, cbGrayed, cbChecked},     {true, cbChecked, cbUnchecked}};
  Form->Show();
  for (const Case& C : Cases) {
    auto* B = new TCountingCheckBox(Form);
    B->SetParent(Form);
    B->SetBounds(10, 10, 100, 20);
    B->SetAllowGrayed(C.AllowGrayed);
    B->SetState(C.From);
    B->Clicks = 0;
    static_cast<QCheckBox*>(B->Widget())->click();
    EXPECT_EQ(B->State(), C.To) << C.AllowGrayed << C.From;
    EXPECT_EQ(B->Clicks, 1);
    EXPECT_EQ(Shown(B), C.To == cbChecked  ? Qt::Checked
                        : C.To == cbGrayed ? Qt::PartiallyChecked
                                           : Qt::Unchecked);
    TComponent::Free(B);
  }
}

TEST_F(StdCtrlsTest, ErrorInUserClickReachesErrorBoxAndStateStays) {
  auto* B = new TCheckBox(Form);
  B->SetParent(Form);
  B->SetOnClick([](TObject*) { throw Exception("Unable to write to x.ini"); });
  Form->Show();
  static_cast<QCheckBox*>(B->Widget())->click();
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to x.ini"});
  EXPECT_TRUE(B->Checked());
  // A change made by code hands the error to the caller instead.
  EXPECT_THROW(B->SetChecked(false), Exception);
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(StdCtrlsTest, LabelSizesItselfToItsTextOnlyOnceLoaded) {
  TFormLoader L(Form, "FormLoading");
  // As a layout lists them: the caption comes before AutoSize and the bounds.
  auto* Fixed = L.Add<TLabel>("CountPhys", Form);
  Fixed->SetCaption("CountPhys");
  Fixed->SetAutoSize(false);
  Fixed->SetBounds(56, 136, 65, 25);
  auto* Auto = L.Add<TLabel>("Auto", Form);
  Auto->SetBounds(10, 10, 200, 40);
  Auto->SetCaption("FFFFFF38");
  EXPECT_EQ(Auto->Width(), 200); // nothing fitted while loading
  L.Finish();

  EXPECT_EQ(Fixed->Width(), 65);
  EXPECT_EQ(Fixed->Height(), 25);
  const QSize Fit = Auto->Widget()->sizeHint();
  EXPECT_EQ(QSize(Auto->Width(), Auto->Height()), Fit);
  EXPECT_LT(Auto->Width(), 200);

  // After loading a new text refits an automatic label and leaves a fixed one alone.
  Auto->SetCaption("FFFFFF38FFFFFF38");
  EXPECT_GT(Auto->Width(), Fit.width());
  Fixed->SetCaption("a much longer text than fits");
  EXPECT_EQ(Fixed->Width(), 65);
  EXPECT_EQ(Fixed->Height(), 25);
}

TEST_F(StdCtrlsTest, WordWrapBreaksLinesWithinTheLabelsWidth) {
  const std::string Prompt = "= OldFactor * ( Measured / Counter )";
  auto* Fixed = new TLabel(Form);
  Fixed->SetParent(Form);
  Fixed->SetAutoSize(false);
  Fixed->SetWordWrap(true);
  Fixed->SetBounds(0, 0, 120, 64);
  Fixed->SetCaption(Prompt);
  auto* Q = static_cast<QLabel*>(Fixed->Widget());
  EXPECT_TRUE(Q->wordWrap());
  EXPECT_EQ(QSize(Fixed->Width(), Fixed->Height()), QSize(120, 64));
  const int OneLine = Q->fontMetrics().height();
  EXPECT_GT(Q->heightForWidth(120), OneLine); // the text takes more than one line there

  // An automatic wrapping label keeps its width and grows downwards to its lines.
  auto* Auto = new TLabel(Form);
  Auto->SetParent(Form);
  Auto->SetWordWrap(true);
  Auto->SetBounds(0, 100, 120, 10);
  Auto->SetCaption(Prompt);
  EXPECT_EQ(Auto->Width(), 120);
  EXPECT_EQ(Auto->Height(), Q->heightForWidth(120));
}

TEST_F(StdCtrlsTest, LabelFontChangeRefitsAnAutomaticLabel) {
  auto* L = new TLabel(Form);
  L->SetParent(Form);
  L->SetCaption("=>");
  const int Before = L->Height();
  TFont Big;
  Big.Name = "Arial";
  Big.Height = -27;
  Big.Style = fsBold;
  L->SetFont(Big);
  EXPECT_GT(L->Height(), Before);
  EXPECT_EQ(QSize(L->Width(), L->Height()), L->Widget()->sizeHint());
}

TEST_F(StdCtrlsTest, ButtonInsidePanelsHandsItsModalResultToItsForm) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  auto* Inner = new TPanel(Form);
  Inner->SetParent(P);
  auto* B = new TButton(Form);
  B->SetParent(Inner);
  B->SetModalResult(mrOk);
  int Clicks = 0;
  B->SetOnClick([&](TObject*) { ++Clicks; });
  QTimer::singleShot(0, [&] { QTest::mouseClick(B->Widget(), Qt::LeftButton); });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(StdCtrlsTest, AButtonWithoutAModalResultHandsThatOnToo) {
  auto* B = new TButton(Form);
  B->SetParent(Form);
  Form->SetModalResult(mrCancel);
  B->Click();
  EXPECT_EQ(Form->ModalResult(), mrNone);
}

TEST_F(StdCtrlsTest, RadioButtonMouseDownRunsForEveryButtonEvenWhenItHidesItself) {
  auto* R = new TRadioButton(Form);
  R->SetParent(Form);
  R->SetBounds(8, 0, 97, 17);
  R->SetCaption("Over");
  struct Press {
    TObject* Sender;
    TMouseButton Button;
    TShiftState Shift;
  };
  std::vector<Press> Presses;
  R->OnMouseDown = [&](TObject* S, TMouseButton B, TShiftState Shift, int, int) {
    Presses.push_back({S, B, Shift});
    R->Hide(); // as the keypad's limit markers do when the value comes back in range
  };
  Form->Show();
  QTest::mouseClick(R->Widget(), Qt::LeftButton);
  EXPECT_FALSE(R->Visible());
  EXPECT_FALSE(R->Widget()->isVisible());
  R->Show();
  QTest::mouseClick(R->Widget(), Qt::RightButton, Qt::ShiftModifier);
  ASSERT_EQ(Presses.size(), 2u);
  EXPECT_EQ(Presses[0].Sender, R);
  EXPECT_EQ(Presses[0].Button, mbLeft);
  EXPECT_EQ(Presses[0].Shift, TShiftState(ssLeft));
  EXPECT_EQ(Presses[1].Button, mbRight);
  EXPECT_EQ(Presses[1].Shift, TShiftState(ssRight | ssShift));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(StdCtrlsTest, RadioButtonAndGroupBoxTakeTheirColoursAndFonts) {
  auto* G = new TGroupBox(Form);
  G->SetParent(Form);
  G->SetBounds(0, 0, 200, 100);
  G->SetColor(8421440); // red 64, green 128, blue 128
  auto* R = new TRadioButton(Form);
  R->SetParent(G);
  R->SetBounds(8, 40, 97, 17);
  TFont Red;
  Red.Color = clRed;
  Red.Style = fsBold;
  Red.Height = -13;
  R->SetFont(Red);
  Form->Show();

  // The group box fills its face; the radio button shows its parent's colour through.
  EXPECT_PRED2(Near, G->Widget()->grab().toImage().pixelColor(100, 90), QColor(64, 128, 128));
  EXPECT_TRUE(R->ParentColor());
  EXPECT_EQ(R->Color(), 8421440);
  EXPECT_PRED2(Near, Form->Widget()->grab().toImage().pixelColor(8 + 96, 40 + 16),
               QColor(64, 128, 128));

  const QWidget* W = R->Widget();
  EXPECT_EQ(W->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(W->font().bold());
  EXPECT_EQ(W->font().pixelSize(), 13);
  // Its caption is drawn in red.
  R->SetCaption("Under");
  EXPECT_GT(PixelsOf(R, QColor(255, 0, 0)), 0);
}

TEST_F(StdCtrlsTest, EditSelectionStartAndLength) {
  auto* E = new TEdit(Form);
  E->SetParent(Form);
  E->SetText("1,234.50");
  struct Case {
    int Start, Length;
    int WantStart, WantLength;
  } Cases[] = {
      {0, 50, 0, 8}, // the keypad selects "everything" with a length beyond the text
      {2, 3, 2, 3},  {0, 0, 0, 0}, {8, 5, 8, 0}, {3, -1, 3, 0},
  };
  for (const Case& C : Cases) {
    E->SetSelStart(C.Start);
    E->SetSelLength(C.Length);
    EXPECT_EQ(E->SelStart(), C.WantStart) << C.Start << "+" << C.Length;
    EXPECT_EQ(E->SelLength(), C.WantLength) << C.Start << "+" << C.Length;
  }
  // A new text drops the selection.
  E->SetSelStart(0);
  E->SetSelLength(50);
  E->SetText("5");
  EXPECT_EQ(E->SelLength(), 0);
}

TEST_F(StdCtrlsTest, SelectionStaysWhenTheFocusGoesAndHideSelectionDecidesItsPainting) {
  auto* E = new TEdit(Form);
  E->SetParent(Form);
  E->SetBounds(10, 10, 193, 42);
  E->SetReadOnly(true);
  E->SetText("0.071439");
  auto* Ok = new TButton(Form);
  Ok->SetParent(Form);
  Ok->SetBounds(10, 100, 65, 47);
  Form->SetActiveControl(E);
  Form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
  const QColor Highlight = E->Widget()->palette().color(QPalette::Active, QPalette::Highlight);
  for (bool Hide : {false, true}) {
    E->SetHideSelection(Hide);
    E->Widget()->setFocus();
    E->SetSelStart(0);
    E->SetSelLength(50);
    Form->SetActiveControl(Ok);
    ASSERT_TRUE(Ok->Widget()->hasFocus());
    EXPECT_EQ(E->SelLength(), 8) << Hide;
    EXPECT_EQ(PixelsOf(E, Highlight) > 0, !Hide) << Hide;
  }
  // Focused again, a hidden selection shows.
  E->Widget()->setFocus();
  EXPECT_EQ(E->SelLength(), 8);
  EXPECT_GT(PixelsOf(E, Highlight), 0);
}

// Qt drops an unfocused edit's selection when its window becomes active, a moment after it shows;
// the framework keeps it.
TEST_F(StdCtrlsTest, SelectionMadeBeforeTheWindowShowsStaysOnceItIsActive) {
  auto* E = new TEdit(Form);
  E->SetParent(Form);
  E->SetReadOnly(true);
  E->SetText("0.071439");
  auto* Ok = new TButton(Form);
  Ok->SetParent(Form);
  Ok->SetBounds(10, 100, 65, 47);
  Form->SetActiveControl(Ok);
  E->SetSelStart(0);
  E->SetSelLength(50);
  Form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
  QTest::qWait(50);
  EXPECT_FALSE(E->Widget()->hasFocus());
  EXPECT_EQ(static_cast<QLineEdit*>(E->Widget())->selectedText(), "0.071439");
}

// A fitting edit shows its whole text in a smaller font where it needs to, down to 7 points, and
// takes its own font back when the text is short again; beyond that it scrolls as any edit.
TEST_F(StdCtrlsTest, AFittingEditShrinksItsFontToShowItsWholeText) {
  auto* E = new TEdit(Form);
  E->SetParent(Form);
  E->SetReadOnly(true);
  E->SetBounds(10, 10, 193, 42);
  TFont Font;
  Font.Height = -29;
  Font.Style = fsBold;
  E->SetFont(Font);
  E->SetFitText(true);
  Form->SetBounds(0, 0, 300, 100);
  Form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
  auto* Q = static_cast<QLineEdit*>(E->Widget());
  struct Case {
    const char* Text;
    bool Smaller, Whole;
  };
  const Case Cases[] = {
      {"0.071439", false, true},
      {"100,000.000000", true, true},
      {"-100,000.000000x-100,000.000000", true, true},
      {"5", false, true},
      {"123,456,789,012,345,678,901,234,567,890.123456", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    E->SetText(C.Text);
    const QFontInfo Shown(Q->font());
    EXPECT_EQ(Shown.pixelSize() < 29, C.Smaller);
    EXPECT_GE(Shown.pointSizeF(), 7.0 - 0.5);
    EXPECT_TRUE(Shown.bold());
    EXPECT_EQ(ShowsWholeText(Q), C.Whole);
  }
  // A narrower edit fits its text again.
  E->SetText("100,000.000000");
  E->SetBounds(10, 10, 120, 42);
  EXPECT_TRUE(ShowsWholeText(Q));
}

// Assistive technology's Toggle changes the widget's state without a click: the change goes
// through the check box all the same, with its Click.
TEST_F(StdCtrlsTest, CheckBoxToggledByAssistiveTechnologyClicksAsByTheMouse) {
  auto* B = new TCountingCheckBox(Form);
  B->SetParent(Form);
  B->SetCaption("&Update");
  Form->Show();
  QAccessibleActionInterface* Actions =
      QAccessible::queryAccessibleInterface(B->Widget())->actionInterface();
  ASSERT_TRUE(Actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  Actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(B->Checked());
  Actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(B->Checked());
  EXPECT_EQ(B->States, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked}));
}

TEST_F(StdCtrlsTest, CheckBoxTakesAClickAnywhereInItsBounds) {
  auto* B = new TCountingCheckBox(Form);
  B->SetParent(Form);
  B->SetCaption("&Update");
  B->SetBounds(240, 80, 137, 33);
  Form->Show();
  QTest::mouseClick(B->Widget(), Qt::LeftButton, {}, QPoint(130, 30)); // far right of the text
  EXPECT_TRUE(B->Checked());
  QTest::mouseClick(B->Widget(), Qt::LeftButton, {}, QPoint(136, 2));
  EXPECT_FALSE(B->Checked());
  EXPECT_EQ(B->Clicks, 2);
}

TEST_F(StdCtrlsTest, RadioButtonClickChecksItAndAFlatOneDrawsSmaller) {
  auto* Plain = new TRadioButton(Form);
  Plain->SetParent(Form);
  Plain->SetBounds(0, 0, 120, 17);
  Plain->SetCaption("100,000.000000");
  auto* Flat = new TRadioButton(Form);
  Flat->SetParent(Form);
  Flat->SetBounds(0, 20, 120, 17);
  Flat->SetCaption("100,000.000000");
  Flat->SetFlat(true);
  EXPECT_TRUE(Flat->Flat());
  // The flat circle leaves the text more room.
  EXPECT_LT(Flat->Widget()->sizeHint().width(), Plain->Widget()->sizeHint().width());
  Form->Show();
  QTest::mouseClick(Flat->Widget(), Qt::LeftButton);
  EXPECT_TRUE(Flat->Checked());
  QTest::mouseClick(Flat->Widget(), Qt::LeftButton); // a second click leaves it checked
  EXPECT_TRUE(Flat->Checked());
  Flat->SetChecked(false);
  EXPECT_FALSE(Flat->Checked());
}

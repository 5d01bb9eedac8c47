#include "application.h"
#include "comctrls.h"
#include "extctrls.h"
#include "formloader.h"
#include "stdctrls.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ControlsTest : ::testing::Test {
  TApplication App;
  std::vector<std::string> Errors;
  TForm* Form = nullptr;
  void SetUp() override {
    App.ErrorBoxHook = [this](const std::string& M) { Errors.push_back(M); };
    Form = new TForm(&App);
    Form->SetBounds(0, 0, 400, 300);
  }
};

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

} // namespace

TEST_F(ControlsTest, CheckBoxClicksOnEveryChangeAndOnlyThen) {
  auto* B = new TCountingCheckBox(Form);
  B->SetParent(Form);
  int Handler = 0;
  B->OnClick = [&](TObject* S) {
    EXPECT_EQ(S, B);
    ++Handler;
  };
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

TEST_F(ControlsTest, UserClicksCycleThroughStatesAndClickOnce) {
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
    const Qt::CheckState Shown = static_cast<QCheckBox*>(B->Widget())->checkState();
    EXPECT_EQ(Shown, C.To == cbChecked  ? Qt::Checked
                     : C.To == cbGrayed ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    TComponent::Free(B);
  }
}

TEST_F(ControlsTest, ErrorInUserClickReachesErrorBoxAndStateStays) {
  auto* B = new TCheckBox(Form);
  B->SetParent(Form);
  B->OnClick = [](TObject*) { throw Exception("Unable to write to x.ini"); };
  Form->Show();
  static_cast<QCheckBox*>(B->Widget())->click();
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to x.ini"});
  EXPECT_TRUE(B->Checked());
  // A change made by code hands the error to the caller instead.
  EXPECT_THROW(B->SetChecked(false), Exception);
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(ControlsTest, AlignPlacesTopBottomLeftRightThenClient) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBevelOuter(bvNone);
  P->SetBounds(0, 0, 200, 100);
  auto Add = [&](TAlign A, int L, int T, int W, int H) {
    auto* C = new TPanel(Form);
    C->SetBounds(L, T, W, H);
    C->SetParent(P);
    C->SetAlign(A);
    return C;
  };
  // Created in an order different from the one the alignment gives.
  TPanel* Client = Add(alClient, 0, 0, 5, 5);
  TPanel* Right = Add(alRight, 0, 0, 30, 5);
  TPanel* Top2 = Add(alTop, 0, 50, 10, 15);
  TPanel* Top1 = Add(alTop, 0, 0, 10, 10);
  TPanel* Bottom = Add(alBottom, 0, 0, 10, 20);
  TPanel* Left = Add(alLeft, 0, 0, 40, 5);
  auto Geometry = [](TControl* C) {
    return std::vector<int>{C->Left(), C->Top(), C->Width(), C->Height()};
  };
  EXPECT_EQ(Geometry(Top1), (std::vector<int>{0, 0, 200, 10}));
  EXPECT_EQ(Geometry(Top2), (std::vector<int>{0, 10, 200, 15}));
  EXPECT_EQ(Geometry(Bottom), (std::vector<int>{0, 80, 200, 20}));
  EXPECT_EQ(Geometry(Left), (std::vector<int>{0, 25, 40, 55}));
  EXPECT_EQ(Geometry(Right), (std::vector<int>{170, 25, 30, 55}));
  EXPECT_EQ(Geometry(Client), (std::vector<int>{40, 25, 130, 55}));

  // The bevels of the parent shrink the shared area; a resize lays out again.
  P->SetBevelInner(bvLowered);
  P->SetBevelWidth(2);
  P->SetWidth(300);
  EXPECT_EQ(Geometry(Top1), (std::vector<int>{2, 2, 296, 10}));
  EXPECT_EQ(Geometry(Client), (std::vector<int>{42, 27, 226, 51}));
  Left->Hide();
  EXPECT_EQ(Geometry(Client), (std::vector<int>{2, 27, 266, 51}));
}

TEST_F(ControlsTest, PanelBevelWidthBelowOneIsARangeError) {
  auto* P = new TPanel(Form);
  P->SetBevelWidth(4);
  EXPECT_THROW(P->SetBevelWidth(0), ERangeError);
  EXPECT_EQ(P->BevelWidth(), 4);
}

TEST_F(ControlsTest, PanelPaintsFrameworkBevels) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBounds(0, 0, 20, 20);
  P->SetColor(0x80FFFF); // RGB 255, 255, 128
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetBevelWidth(2);
  const QImage I = P->Widget()->grab().toImage();
  const QRgb Light = qRgb(255, 255, 255), Dark = qRgb(160, 160, 160);
  struct Pixel {
    int X, Y;
    QRgb Color;
  } Pixels[] = {
      {0, 10, Light},
      {1, 10, Light},
      {10, 0, Light},
      {19, 10, Dark},
      {18, 10, Dark},
      {10, 19, Dark},
      {2, 10, Dark},
      {3, 10, Dark},
      {16, 10, Light},
      {17, 10, Light},
      {4, 10, qRgb(255, 255, 128)},
      {10, 10, qRgb(255, 255, 128)},
  };
  for (const Pixel& Px : Pixels)
    EXPECT_EQ(I.pixel(Px.X, Px.Y), Px.Color) << Px.X << "," << Px.Y;
}

TEST_F(ControlsTest, ClickOnPanelOrLabelRunsOnClick) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBounds(0, 0, 50, 50);
  auto* L = new TLabel(Form);
  L->SetParent(Form);
  L->SetAutoSize(false);
  L->SetBounds(60, 0, 50, 20);
  std::vector<TObject*> Senders;
  P->OnClick = L->OnClick = [&](TObject* S) { Senders.push_back(S); };
  Form->Show();
  QTest::mouseClick(P->Widget(), Qt::LeftButton);
  QTest::mouseClick(L->Widget(), Qt::LeftButton);
  QTest::mouseClick(P->Widget(), Qt::RightButton);
  EXPECT_EQ(Senders, (std::vector<TObject*>{P, L}));
}

TEST_F(ControlsTest, ParentColorFollowsTheParent) {
  auto* P = new TPanel(Form);
  auto* C = new TPanel(Form);
  C->SetParent(P);
  C->SetParentColor(true);
  P->SetColor(clRed);
  EXPECT_EQ(C->Color(), clRed);
  C->SetColor(clLime);
  EXPECT_FALSE(C->ParentColor());
  EXPECT_EQ(C->Color(), clLime);
}

TEST_F(ControlsTest, CaptionFollowsNameUnlessOwnerControlIsLoading) {
  auto* P = new TPanel(Form);
  P->SetName("Panel1");
  EXPECT_EQ(P->Caption(), "Panel1");
  P->SetName("Panel2");
  EXPECT_EQ(P->Caption(), "Panel2");
  P->SetCaption("Text");
  P->SetName("Panel3");
  EXPECT_EQ(P->Caption(), "Text");

  Form->SetComponentState(csLoading);
  auto* B = new TButton(Form);
  B->SetName("Button1");
  EXPECT_EQ(B->Caption(), "");
}

TEST_F(ControlsTest, ToolBarLinesUpVisibleControls) {
  auto* Bar = new TToolBar(Form);
  Bar->SetParent(Form);
  Bar->SetButtonHeight(20);
  auto* B1 = new TButton(Form);
  B1->SetBounds(0, 0, 65, 20);
  B1->SetParent(Bar);
  auto* Sep = new TToolButton(Form);
  Sep->SetStyle(tbsSeparator);
  Sep->SetBounds(0, 0, 8, 5);
  Sep->SetParent(Bar);
  auto* B2 = new TButton(Form);
  B2->SetBounds(0, 0, 48, 20);
  B2->SetParent(Bar);
  EXPECT_EQ(B1->Left(), 0);
  EXPECT_EQ(Sep->Left(), 65);
  EXPECT_EQ(Sep->Height(), 20);
  EXPECT_EQ(B2->Left(), 73);
  EXPECT_EQ(B2->Top(), 2);
  Sep->Hide();
  EXPECT_EQ(B2->Left(), 65);
}

TEST(Colors, FrameworkColorsMapToRgb) {
  struct Case {
    TColor Color;
    QColor Rgb;
  } Cases[] = {{clRed, QColor(255, 0, 0)},        {clLime, QColor(0, 255, 0)},
               {clBlue, QColor(0, 0, 255)},       {8454143, QColor(255, 255, 128)},
               {16744576, QColor(128, 128, 255)}, {12615680, QColor(0, 128, 192)},
               {clBtnFace, QColor(240, 240, 240)}};
  for (const Case& C : Cases)
    EXPECT_EQ(ColorToQColor(C.Color), C.Rgb) << std::hex << C.Color;
}

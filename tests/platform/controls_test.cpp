/*
 * Tests control layout and properties: alignment inside a panel with and without bevels, colour
 * taken from the parent, a caption that follows the name, and a click handler written through a
 * control's virtual setter.
 */
#include "extctrls.h"
#include "platform_fixture.h"
#include "stdctrls.h"

using ControlsTest = PlatformTest;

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
  // Worked example in a 200x100 panel: the tops stack at 0 and 10 by their Top, not by creation
  // order; Bottom sits at 100-20=80; the middle band is 25 to 80, 55 high; Right starts at
  // 200-30=170, and Client fills 40 to 170.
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
  // With an inner bevel of 2 and width 300, the area is inset by 2: Top1 is 296 wide, Bottom sits
  // at 78, Client is 78-27=51 high, and Right starts at 298-30=268.
  EXPECT_EQ(Geometry(Top1), (std::vector<int>{2, 2, 296, 10}));
  EXPECT_EQ(Geometry(Client), (std::vector<int>{42, 27, 226, 51}));
  Left->Hide();
  // Hiding Left gives its width to Client, which now spans 2 to 268.
  EXPECT_EQ(Geometry(Client), (std::vector<int>{2, 27, 266, 51}));
}

TEST_F(ControlsTest, ParentColorFollowsTheParent) {
  auto* P = new TPanel(Form);
  auto* C = new TPanel(Form);
  C->SetParent(P);
  C->SetParentColor(true);
  P->SetColor(clRed);
  EXPECT_EQ(C->Color(), clRed);
  // Setting a colour of its own clears ParentColor.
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

  // While the owner is loading, a name given to an owned control leaves its caption empty.
  Form->SetComponentState(csLoading);
  auto* B = new TButton(Form);
  B->SetName("Button1");
  EXPECT_EQ(B->Caption(), "");
}

namespace {

// Counts the writes of its click handler, as a control made of parts that routes their clicks.
class TRoutingPanel : public TPanel {
public:
  using TPanel::TPanel;
  void SetOnClick(TNotifyEvent Value) override {
    ++Writes;
    TPanel::SetOnClick(std::move(Value));
  }
  int Writes = 0;
};

} // namespace

TEST_F(ControlsTest, OnClickIsWrittenThroughTheControlsOwnSetter) {
  auto* R = new TRoutingPanel(Form);
  TControl* AsControl = R;
  std::vector<TObject*> Senders;
  AsControl->SetOnClick([&](TObject* S) { Senders.push_back(S); });
  EXPECT_EQ(R->Writes, 1);
  ASSERT_TRUE(R->OnClick());
  AsControl->Click();
  // A null handler makes Click do nothing, so Senders keeps one entry.
  AsControl->SetOnClick(nullptr);
  AsControl->Click();
  EXPECT_EQ(R->Writes, 2);
  EXPECT_EQ(Senders, std::vector<TObject*>{R});
}

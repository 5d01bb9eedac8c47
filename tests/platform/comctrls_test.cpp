#include "comctrls.h"
#include "platform_fixture.h"
#include "stdctrls.h"

using ComCtrlsTest = PlatformTest;

namespace {

std::vector<int> Geometry(TControl* C) {
  return {C->Left(), C->Top(), C->Width(), C->Height()};
}

} // namespace

// The main window's row: a button, a gap, a wide control, a tool button and a check box.
TEST_F(ComCtrlsTest, ToolBarLinesUpItsControlsAndSizesItsOwnButtons) {
  auto* Bar = new TToolBar(Form);
  Bar->SetParent(Form);
  Bar->SetBounds(0, 0, 600, 28);
  Bar->SetButtonHeight(20);
  Bar->SetButtonWidth(30);
  auto Add = [&](TControl* C, int W, int H) {
    C->SetBounds(0, 0, W, H);
    C->SetParent(Bar);
    return C;
  };
  TControl* Close = Add(new TButton(Form), 65, 20);
  auto* Gap = new TToolButton(Form);
  Gap->SetStyle(tbsSeparator);
  Add(Gap, 8, 5);
  TControl* Wide = Add(new TLabel(Form), 112, 20);
  TControl* Tool = Add(new TToolButton(Form), 7, 7);
  TControl* Box = Add(new TCheckBox(Form), 65, 20);

  EXPECT_EQ(Geometry(Close), (std::vector<int>{0, 2, 65, 20}));
  EXPECT_EQ(Geometry(Gap), (std::vector<int>{65, 2, 8, 20}));    // its own width, the bar's height
  EXPECT_EQ(Geometry(Wide), (std::vector<int>{73, 2, 112, 20})); // its own size
  EXPECT_EQ(Geometry(Tool), (std::vector<int>{185, 2, 30, 20})); // the bar's button size
  EXPECT_EQ(Geometry(Box), (std::vector<int>{215, 2, 65, 20}));

  // The bar's settings and a change of style lay the row out again.
  Bar->SetButtonWidth(23);
  EXPECT_EQ(Geometry(Tool), (std::vector<int>{185, 2, 23, 20}));
  EXPECT_EQ(Box->Left(), 208);
  Bar->SetButtonHeight(22);
  EXPECT_EQ(Gap->Height(), 22);
  EXPECT_EQ(Close->Height(), 20);
  static_cast<TToolButton*>(Tool)->SetStyle(tbsSeparator);
  EXPECT_EQ(Tool->Width(), 23); // a separator keeps the width it has
  Gap->Hide();
  EXPECT_EQ(Wide->Left(), 65);
}

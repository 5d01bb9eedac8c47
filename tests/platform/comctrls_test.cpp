#include "comctrls.h"
#include "platform_fixture.h"
#include "stdctrls.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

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

// A list of rows given when they are shown: its columns are a table's headers, which a screen
// reader reads with the cells; new rows at the top leave the reader on the row it stood on; the
// arrow keys move from row to row and Tab leaves the list.
TEST_F(ComCtrlsTest, AListViewShowsRowsOnDemandUnderItsColumns) {
  auto* L = new TListView(Form);
  L->SetParent(Form);
  L->SetBounds(0, 0, 300, 200);
  L->SetTabOrder(0);
  auto* After = new TButton(Form);
  After->SetParent(Form);
  After->SetBounds(0, 210, 80, 24);
  After->SetTabOrder(1);
  std::vector<std::string> Rows = {"c", "b", "a"}; // the newest first
  L->OnData = [&](int R, int C) { return Rows.at(std::size_t(R)) + std::to_string(C); };
  L->AddColumn("Time", 100);
  L->AddColumn("Difference", 80, taRightJustify);
  L->SetItemCount(3);
  QWidget* Previous = nullptr;
  Form->ApplyTabOrder(Previous);
  Form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));

  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(L->Widget());
  ASSERT_EQ(I->role(), QAccessible::Table);
  ASSERT_NE(I->tableInterface(), nullptr);
  EXPECT_EQ(I->tableInterface()->rowCount(), 3);
  EXPECT_EQ(I->tableInterface()->columnCount(), 2);
  QAccessibleInterface* Cell = I->tableInterface()->cellAt(0, 1);
  ASSERT_NE(Cell, nullptr);
  EXPECT_EQ(Cell->text(QAccessible::Name), "c1");
  const auto Headers = Cell->tableCellInterface()->columnHeaderCells();
  ASSERT_EQ(Headers.size(), 1);
  EXPECT_EQ(Headers.front()->text(QAccessible::Name), "Difference");
  // Qt makes them anew at each call and leaves them to the caller.
  for (QAccessibleInterface* H : Headers)
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(H));

  L->Widget()->setFocus(); // on the first row
  QTest::keyClick(L->Widget(), Qt::Key_Down);
  ASSERT_EQ(L->ItemIndex(), 1); // on "b"
  Rows.insert(Rows.begin(), "d");
  L->InsertAtTop(1);
  EXPECT_EQ(L->ItemIndex(), 2);
  Rows.insert(Rows.begin(), "e");
  Rows.pop_back(); // the oldest went
  L->InsertAtTop(1, 1);
  EXPECT_EQ(L->ItemCount(), 4);
  EXPECT_EQ(L->ItemIndex(), 3);
  EXPECT_EQ(L->OnData(L->ItemIndex(), 0), "b0");
  QTest::keyClick(L->Widget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), After->Widget());
}

#include "extctrls.h"
#include "formkeys.h"
#include "menus.h"
#include "platform_fixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using MenusTest = PlatformTest;

// A right click anywhere on a control, its parts included, opens its menu; an item does what it
// says when chosen, and its shortcut works in the form's window wherever the focus is.
TEST_F(MenusTest, APopupMenuOpensOnAControlAndItsShortcutsWorkInTheForm) {
  auto* Outer = new TPanel(Form);
  Outer->SetParent(Form);
  Outer->SetBounds(10, 10, 100, 20);
  auto* Part = new TPanel(Form);
  Part->SetParent(Outer);
  Part->SetAlign(alClient);
  auto* Other = new TPanel(Form);
  Other->SetParent(Form);
  Other->SetBounds(10, 50, 100, 20);
  auto* Menu = new TPopupMenu(Form);
  int Trends = 0;
  Menu->Add("&Trend...", "Ctrl+T", [&](TObject*) { ++Trends; });
  Menu->AttachTo(Outer);
  Form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));

  auto RightClick = [](TControl* Target) {
    QContextMenuEvent E(QContextMenuEvent::Mouse, QPoint(5, 5),
                        Target->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Target->Widget(), &E);
  };
  RightClick(Other);
  ASSERT_EQ(Menu->Menu(), nullptr) << "the menu opened on another control";
  RightClick(Part);
  ASSERT_NE(Menu->Menu(), nullptr) << "no menu on the control's part";
  EXPECT_EQ(Menu->Menu()->actions().size(), 1);
  EXPECT_EQ(Menu->Menu()->actions().front()->text(), "&Trend...");
  Menu->Menu()->actions().front()->trigger();
  EXPECT_EQ(Trends, 1);
  Menu->Menu()->close();

  QTest::keyClick(Form->Widget(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Trends, 2);
}

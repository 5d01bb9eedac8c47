/*
 * Tests drive the framework's spin button on a shown form. Clicks on its two halves reach the up
 * and down handlers in order, and a held press repeats. Each half is a Tab stop pressed by Space,
 * and an exception thrown by a handler reaches the fixture's recorded errors. Each arrow paints as
 * a black triangle pointing its way.
 */
#include "platform_fixture.h"
#include "spin.h"
#include "stdctrls.h"

#include <QApplication>
#include <QTest>

namespace {

// Each handler checks that it is passed the spin button as sender and records its direction, so a
// test compares Clicks with the expected sequence.
struct SpinTest : PlatformTest {
  TSpinButton* Spin = nullptr;
  std::vector<std::string> Clicks;
  void SetUp() override {
    PlatformTest::SetUp();
    Spin = new TSpinButton(Form);
    Spin->SetParent(Form);
    // A height of 63 splits into an upper half of 31 and a lower half of 32, the odd pixel going
    // to the lower one.
    Spin->SetBounds(336, 4, 57, 63);
    Spin->OnUpClick = [this](TObject* S) {
      EXPECT_EQ(S, Spin);
      Clicks.push_back("up");
    };
    Spin->OnDownClick = [this](TObject* S) {
      EXPECT_EQ(S, Spin);
      Clicks.push_back("down");
    };
    Form->Show();
  }
};

} // namespace

TEST_F(SpinTest, UpperHalfStepsUpLowerHalfStepsDown) {
  EXPECT_EQ(Spin->UpButton()->geometry(), QRect(0, 0, 57, 31));
  EXPECT_EQ(Spin->DownButton()->geometry(), QRect(0, 31, 57, 32));
  QTest::mouseClick(Spin->UpButton(), Qt::LeftButton);
  QTest::mouseClick(Spin->DownButton(), Qt::LeftButton);
  QTest::mouseClick(Spin->DownButton(), Qt::LeftButton);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"up", "down", "down"}));
  // The halves follow a new size.
  Spin->SetHeight(40);
  // A height of 40 splits evenly: the lower half starts at 20 and is 20 high.
  EXPECT_EQ(Spin->DownButton()->geometry(), QRect(0, 20, 57, 20));
}

TEST_F(SpinTest, HoldingAnArrowRepeatsIt) {
  QTest::mousePress(Spin->UpButton(), Qt::LeftButton);
  // qWaitFor runs the event loop, so the repeat can fire while the button stays down; three clicks
  // show a repeat, and the next check requires every one to be up.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Clicks.size() >= 3; }));
  QTest::mouseRelease(Spin->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Clicks, std::vector<std::string>(Clicks.size(), "up"));
}

// Each arrow is a Tab stop of its own, up then down, in the window's order, pressed by the space
// bar; an error of its handler is shown.
TEST_F(SpinTest, ArrowsAreTabStopsInOrderAndHandlerErrorsAreShown) {
  auto* Before = new TButton(Form);
  Before->SetParent(Form);
  Before->SetTabOrder(0);
  Spin->SetTabOrder(1);
  auto* After = new TButton(Form);
  After->SetParent(Form);
  After->SetTabOrder(2);
  QWidget* Previous = nullptr;
  Form->ApplyTabOrder(Previous);
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
  Before->Widget()->setFocus();
  std::vector<QWidget*> Visited;
  for (int I = 0; I < 3; ++I) {
    // Tab is pressed on whichever widget holds the focus, so three presses walk from Before
    // through both arrows to After.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Visited.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(Visited,
            (std::vector<QWidget*>{Spin->UpButton(), Spin->DownButton(), After->Widget()}));
  Spin->DownButton()->setFocus();
  QTest::keyClick(Spin->DownButton(), Qt::Key_Space);
  EXPECT_EQ(Clicks, std::vector<std::string>{"down"});
  // The exception escapes no further than the click; the fixture's ErrorBoxHook records its
  // message.
  Spin->OnDownClick = [](TObject*) { throw Exception("boom"); };
  QTest::mouseClick(Spin->DownButton(), Qt::LeftButton);
  EXPECT_EQ(Errors, std::vector<std::string>{"boom"});
}

namespace {

// The rows of the picture, from the top, that hold black pixels.
std::vector<int> BlackRows(QWidget* W) {
  const QImage I = W->grab().toImage();
  std::vector<int> Rows;
  // A row counts once, at its first pure black pixel; the break then moves on to the next row.
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      if (I.pixelColor(X, Y) == QColor(Qt::black)) {
        Rows.push_back(Y);
        break;
      }
  return Rows;
}

// How many black pixels row Y of the picture holds.
int BlackIn(QWidget* W, int Y) {
  const QImage I = W->grab().toImage();
  int N = 0;
  for (int X = 0; X < I.width(); ++X)
    N += I.pixelColor(X, Y) == QColor(Qt::black);
  return N;
}

} // namespace

TEST_F(SpinTest, ArrowsAreBlackTrianglesPointingTheirWay) {
  for (QWidget* W : {Spin->UpButton(), Spin->DownButton()}) {
    const std::vector<int> Rows = BlackRows(W);
    ASSERT_GE(Rows.size(), 4u);
    EXPECT_LE(Rows.size(), 7u); // about 6 pixels high
    const bool Up = W == Spin->UpButton();
    // An upward triangle widens downwards.
    EXPECT_EQ(BlackIn(W, Rows.front()) < BlackIn(W, Rows.back()), Up);
    // The wider end of either triangle is at most 10 pixels across.
    EXPECT_LE(std::max(BlackIn(W, Rows.front()), BlackIn(W, Rows.back())), 10);
  }
}

/*
 * Tests the panel, label and timer controls on the fixture's form and application: the range and
 * painting of a panel's bevels, how a panel that fits its text shrinks the font or falls back to
 * hashes with the full text in its tooltip, left clicks reaching OnClick, and timers that tick
 * inside modal loops, survive their handler's error, never nest a tick and may free themselves.
 * Clicks and ticks are recorded into local vectors or counters captured by the handlers, and the
 * tests compare those records afterwards.
 */
#include "extctrls.h"
#include "platform_fixture.h"
#include "stdctrls.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using ExtCtrlsTest = PlatformTest;

TEST_F(ExtCtrlsTest, PanelBevelWidthBelowOneIsARangeError) {
  auto* P = new TPanel(Form);
  P->SetBevelWidth(4);
  // The refused width must leave the earlier value in place.
  EXPECT_THROW(P->SetBevelWidth(0), ERangeError);
  EXPECT_EQ(P->BevelWidth(), 4);
}

TEST_F(ExtCtrlsTest, PanelPaintsFrameworkBevels) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBounds(0, 0, 20, 20);
  P->SetColor(0x80FFFF); // RGB 255, 255, 128
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetBevelWidth(2);
  // grab paints the widget into a pixmap without the form being shown, so the check reads the
  // pixels the panel itself draws.
  const QImage I = P->Widget()->grab().toImage();
  // With width 2, columns 0 and 1 are the light side of the raised outer bevel and 18 and 19 its
  // dark side; columns 2 and 3 are the dark side of the lowered inner bevel and 16 and 17 its
  // light side; from column 4 the face colour shows.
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
  // The streamed coordinates name the pixel that failed.
  for (const Pixel& Px : Pixels)
    EXPECT_EQ(I.pixel(Px.X, Px.Y), Px.Color) << Px.X << "," << Px.Y;
}

// A panel that fits its text never shows part of it: a smaller font down to 7 points, then a
// fill of '#', with the whole text in the tooltip.
struct FitCase {
  const char* Name;
  QString Text;
  int FaceWidth; // from the widths the text takes at 10 and at 9 pixels
  // Whole means the full text is expected; Smaller means it is expected at a pixel size below 10.
  bool Whole, Smaller;
};

TEST_F(ExtCtrlsTest, AFittingPanelShrinksItsTextOrShowsHashesNeverAPart) {
  // Hints show only where the form allows them, so the tooltip check at the end needs this and a
  // shown form.
  Form->SetShowHint(true);
  Form->Show();
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBevelOuter(bvRaised);
  P->SetBevelInner(bvLowered);
  P->SetAlignment(taRightJustify);
  TFont Font;
  // A height of -10 gives a 10 pixel font, the size the Smaller check compares against.
  Font.Height = -10;
  P->SetFont(Font);
  P->SetFitText(true);
  const QString Number = QStringLiteral("-100,000.000000");
  QFont Ten = Font.ToQFont(), Nine = Ten;
  Nine.setPixelSize(9);
  // The three cases give a face wider than At10, exactly At9, and half of At9, so the text fits at
  // full size, fits only smaller, or fits at no size.
  const int At10 = QFontMetrics(Ten).horizontalAdvance(Number);
  const int At9 = QFontMetrics(Nine).horizontalAdvance(Number);
  // Without a gap between the two widths the middle case could not tell a smaller font from the
  // full one.
  ASSERT_LT(At9, At10);
  const FitCase Cases[] = {
      {"room enough", Number, At10 + 2, true, false},
      {"room at a smaller size", Number, At9, true, true},
      {"too little room", Number, At9 / 2, false, false},
  };
  for (const FitCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    P->SetHint("the panel's own hint");
    P->SetCaption(C.Text.toStdString());
    P->SetBounds(0, 0, C.FaceWidth + 4, 20); // two bevels of 1 on each side
    QFont Drawn;
    // The font the panel would draw with comes back through the pointer, so the width check
    // measures with that same font.
    const QString Shown = P->FittedText(&Drawn);
    EXPECT_LE(QFontMetrics(Drawn).horizontalAdvance(Shown), C.FaceWidth);
    if (C.Whole) {
      EXPECT_EQ(Shown, C.Text);
      EXPECT_EQ(QFontInfo(Drawn).pixelSize() < 10, C.Smaller);
      // Half a point of slack allows for a point size rounded from the pixel size.
      EXPECT_GE(QFontInfo(Drawn).pointSizeF(), 7.0 - 0.5);
    } else {
      EXPECT_FALSE(Shown.isEmpty());
      // A text that fits at no size becomes '#' characters only, never a cut-off number.
      EXPECT_EQ(Shown, QString(Shown.size(), QLatin1Char('#')));
    }
    // The whole text is at hand where the panel shows hashes.
    QHelpEvent Help(QEvent::ToolTip, QPoint(2, 2), P->Widget()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(P->Widget(), &Help);
    // Where the text fits, the panel's own hint shows; where hashes stand in, the tooltip carries
    // the full caption instead.
    EXPECT_EQ(QToolTip::text(), C.Whole ? QString("the panel's own hint") : C.Text);
    // Hidden again so the next case reads only its own tooltip.
    QToolTip::hideText();
  }
}

TEST_F(ExtCtrlsTest, LeftClickOnPanelOrLabelRunsOnClick) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBounds(0, 0, 50, 50);
  auto* L = new TLabel(Form);
  L->SetParent(Form);
  // With AutoSize off the label keeps the 50 by 20 bounds, so a click at its centre lands on it.
  L->SetAutoSize(false);
  L->SetBounds(60, 0, 50, 20);
  std::vector<TObject*> Senders;
  // One handler records the sender for both controls, so the check sees both which controls
  // clicked and in what order.
  const TNotifyEvent Record = [&](TObject* S) { Senders.push_back(S); };
  P->SetOnClick(Record);
  L->SetOnClick(Record);
  Form->Show();
  QTest::mouseClick(P->Widget(), Qt::LeftButton);
  QTest::mouseClick(L->Widget(), Qt::LeftButton);
  // A right click must not run OnClick, so only two senders are expected.
  QTest::mouseClick(P->Widget(), Qt::RightButton);
  EXPECT_EQ(Senders, (std::vector<TObject*>{P, L}));
}

// A display panel covers itself with inner panels and routes their clicks to its own.
TEST_F(ExtCtrlsTest, ClickOnAChildPanelReachesTheOuterPanelsHandler) {
  auto* Outer = new TPanel(Form);
  Outer->SetParent(Form);
  Outer->SetBounds(0, 0, 100, 40);
  Outer->SetBevelInner(bvLowered);
  Outer->SetBevelWidth(4);
  auto* Label = new TPanel(Form);
  Label->SetParent(Outer);
  Label->SetWidth(30);
  Label->SetAlign(alLeft);
  auto* Value = new TPanel(Form);
  Value->SetParent(Outer);
  Value->SetAlign(alClient);
  std::vector<TObject*> Senders;
  Outer->SetOnClick([&](TObject* S) { Senders.push_back(S); });
  // Both inner panels forward to Outer->Click, which runs Outer's OnClick with Outer as the
  // sender.
  const TNotifyEvent ToOuter = [Outer](TObject*) { Outer->Click(); };
  Label->SetOnClick(ToOuter);
  Value->SetOnClick(ToOuter);
  Form->Show();
  QTest::mouseClick(Label->Widget(), Qt::LeftButton);
  QTest::mouseClick(Value->Widget(), Qt::LeftButton);
  QTest::mouseClick(Outer->Widget(), Qt::LeftButton, {}, QPoint(1, 1)); // on the bevel
  QTest::mouseClick(Value->Widget(), Qt::RightButton);
  // Three left clicks, two through the inner panels and one on the bevel, each give Outer; the
  // right click adds nothing.
  EXPECT_EQ(Senders, (std::vector<TObject*>{Outer, Outer, Outer}));
}

TEST_F(ExtCtrlsTest, TimersTickInsideAModalForm) {
  auto* F = new TForm(&App);
  auto* T = new TTimer(F);
  T->SetInterval(10);
  int Ticks = 0;
  T->OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, T);
    // The third tick sets the modal result, which ends ShowModal with mrOk and hides the form, so
    // exactly three ticks are counted.
    if (++Ticks == 3)
      F->SetModalResult(mrOk);
  };
  EXPECT_EQ(F->ShowModal(), mrOk);
  EXPECT_EQ(Ticks, 3);
  EXPECT_FALSE(F->Visible());
}

TEST_F(ExtCtrlsTest, TimersTickInsideTheWarningDialogAndTheErrorBox) {
  auto* T = new TTimer(&App);
  T->SetInterval(10);
  int Ticks = 0;
  T->OnTimer = [&](TObject*) { ++Ticks; };
  AnswerNextBoxAfterTicks("Cancel", Ticks);
  EXPECT_EQ(MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0), mrCancel);
  // At least three ticks while the box waited show that the timer kept running inside the box's
  // loop.
  EXPECT_GE(Ticks, 3);

  Ticks = 0;
  App.ErrorBoxHook = nullptr; // the real box
  AnswerNextBoxAfterTicks("OK", Ticks);
  // The exception escapes to SafeDispatch, which shows it in the real error box; the tick count
  // then checks that box's loop.
  SafeDispatch([] { throw Exception("IO-card not loaded!"); });
  EXPECT_GE(Ticks, 3);
}

TEST_F(ExtCtrlsTest, TimerErrorIsShownAndTimerGoesOn) {
  auto* T = new TTimer(&App);
  T->SetInterval(5);
  int Ticks = 0;
  T->OnTimer = [&](TObject*) {
    if (++Ticks == 1)
      throw Exception("first tick failed");
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }));
  // Only the first tick's error is shown, once, and the ticks after it still run.
  EXPECT_EQ(Errors, std::vector<std::string>{"first tick failed"});
  T->SetEnabled(false);
  const int Stopped = Ticks;
  // 30 ms is six intervals, time enough for ticks to appear if disabling had not stopped the
  // timer.
  QTest::qWait(30);
  EXPECT_EQ(Ticks, Stopped);
}

// A handler whose error box is still open must not be entered again by its own next tick.
TEST_F(ExtCtrlsTest, TimerDoesNotNestATickInItsOwnRunningTick) {
  auto* T = new TTimer(&App);
  T->SetInterval(5);
  auto* Other = new TTimer(&App);
  Other->SetInterval(5);
  int Depth = 0, MaxDepth = 0, Ticks = 0, OtherTicks = 0;
  T->OnTimer = [&](TObject*) {
    ++Ticks;
    MaxDepth = std::max(MaxDepth, ++Depth);
    if (Ticks == 1) {
      // The first tick runs its own event loop until the other timer has ticked five times; T's
      // interval passes during that loop, yet MaxDepth must stay 1.
      EXPECT_TRUE(QTest::qWaitFor([&] { return OtherTicks >= 5; })); // a loop of its own
    }
    --Depth;
  };
  Other->OnTimer = [&](TObject*) { ++OtherTicks; };
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }));
  EXPECT_EQ(MaxDepth, 1);
  EXPECT_GE(OtherTicks, 5);
}

TEST_F(ExtCtrlsTest, TimerMayFreeItselfInItsHandler) {
  auto* T = new TTimer(&App);
  T->SetInterval(1);
  bool Fired = false;
  T->OnTimer = [&](TObject* Sender) {
    Fired = true;
    // The sender is freed while its own tick is still running, and returning from the handler must
    // not touch it.
    TComponent::Free(static_cast<TTimer*>(Sender));
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return Fired; }));
  // Only the form of the fixture is left.
  EXPECT_EQ(App.ComponentCount(), 1);
}

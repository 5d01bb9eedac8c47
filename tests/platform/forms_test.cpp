#include "extctrls.h"
#include "formkeys.h"
#include "formloader.h"
#include "platform_fixture.h"
#include "stdctrls.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using FormsTest = PlatformTest;

namespace {

struct TDialogForm : TForm {
  explicit TDialogForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "Dialog");
    SetBounds(0, 0, 300, 200);
    Ok = L.Add<TButton>("OK", this);
    Ok->SetBounds(10, 10, 80, 25);
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = L.Add<TButton>("Cancel", this);
    Cancel->SetBounds(100, 10, 80, 25);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Other = L.Add<TButton>("Other", this);
    Other->SetBounds(190, 10, 80, 25);
    Other->SetOnClick([this](TObject*) { ++OtherClicks; });
    Label = L.Add<TLabel>("Label", this);
    Edit = L.Add<TEdit>("Edit", this);
    Edit->SetBounds(10, 50, 100, 20);
    L.Finish();
  }
  TButton* Ok;
  TButton* Cancel;
  TButton* Other;
  TLabel* Label;
  TEdit* Edit;
  int OtherClicks = 0;
};

} // namespace

TEST_F(FormsTest, EnterAndEscapeReachOnlyVisibleEnabledButtons) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  auto RunWithKey = [&](Qt::Key Key, std::function<void()> Prepare) {
    // The key is handled at once: a form without a modal result afterwards ignored it.
    QTimer::singleShot(0, F->Widget(), [&, Key, Prepare] {
      F->Edit->Widget()->setFocus(); // no button has the focus
      if (Prepare)
        Prepare();
      PressKey(F, Key);
      if (F->ModalResult() == mrNone)
        F->SetModalResult(99);
    });
    return F->ShowModal();
  };
  EXPECT_EQ(RunWithKey(Qt::Key_Return, nullptr), mrOk);
  EXPECT_EQ(RunWithKey(Qt::Key_Escape, nullptr), mrCancel);
  EXPECT_EQ(RunWithKey(Qt::Key_Return, [&] { F->Ok->Hide(); }), 99);
  F->Ok->Show();
  EXPECT_EQ(RunWithKey(Qt::Key_Return, [&] { F->Ok->SetEnabled(false); }), 99);
  F->Ok->SetEnabled(true);
  EXPECT_EQ(RunWithKey(Qt::Key_Escape, [&] { F->Cancel->Hide(); }), 99);
  F->Cancel->Show();
  // A focused button takes Enter for itself.
  EXPECT_EQ(RunWithKey(Qt::Key_Return, [&] { F->Other->Widget()->setFocus(); }), 99);
  EXPECT_EQ(F->OtherClicks, 1);
}

TEST_F(FormsTest, KeyPreviewSeesCharactersFirstAndCanSwallowThem) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  TEdit* E = F->Edit;
  F->SetKeyPreview(true);
  std::string Seen;
  F->OnKeyPress = [&](TObject* S, char& Key) {
    EXPECT_EQ(S, F);
    Seen += Key;
    if (Key != 'k')
      Key = 0;
  };
  F->SetActiveControl(E);
  F->Show();
  TypeChars(F, "a,k");
  PressKey(F, Qt::Key_Backspace);
  PressKey(F, Qt::Key_Delete);
  PressKey(F, Qt::Key_Shift);
  EXPECT_EQ(Seen, std::string("a,k\b\x7f"));
  EXPECT_EQ(E->Text(), "k"); // only the character left alone reached the edit
}

TEST_F(FormsTest, KeyPreviewSeesEveryKeyWhicheverWidgetGetsIt) {
  auto* F = new TForm(&App);
  auto* P = new TPanel(F);
  P->SetParent(F);
  auto* B = new TButton(F);
  B->SetParent(P);
  F->SetKeyPreview(true);
  std::string Seen;
  F->OnKeyPress = [&](TObject*, char& Key) { Seen += Key; };
  F->Show();
  // Keys that nothing takes travel up from the focused widget to the form; each is previewed
  // exactly once, wherever the focus is.
  B->Widget()->setFocus();
  PressKey(F, Qt::Key_A);
  PressKey(F, Qt::Key_B);
  P->Widget()->setFocus();
  PressKey(F, Qt::Key_C);
  F->Widget()->setFocus();
  PressKey(F, Qt::Key_D);
  EXPECT_EQ(Seen, "abcd");
}

TEST_F(FormsTest, PostedCloseEndsModalRunWithCancel) {
  auto* F = new TForm(&App);
  bool Shown = false;
  F->OnShow = [&](TObject*) {
    Shown = true;
    F->PostClose();
  };
  EXPECT_EQ(F->ShowModal(), mrCancel);
  EXPECT_TRUE(Shown);
}

TEST_F(FormsTest, CloseBoxOnModalFormCancels) {
  auto* F = new TForm(&App);
  QTimer::singleShot(0, [&] { F->Widget()->close(); });
  EXPECT_EQ(F->ShowModal(), mrCancel);
}

TEST_F(FormsTest, ActiveControlIsForgottenWhenItLeavesOrGoes) {
  auto* F = new TForm(&App);
  auto* P = new TPanel(F);
  P->SetParent(F);
  auto* E = new TEdit(F);
  E->SetParent(P);
  F->SetActiveControl(E);
  TComponent::Free(P); // the edit stays, without a parent
  EXPECT_EQ(F->ActiveControl(), nullptr);
  TComponent::Free(E);
  F->Show(); // must not reach the freed edit
  auto* E2 = new TEdit(F);
  E2->SetParent(F);
  F->SetActiveControl(E2);
  TComponent::Free(E2);
  EXPECT_EQ(F->ActiveControl(), nullptr);
}

TEST_F(FormsTest, ScreenCentredFormOpensInTheMiddleOfTheScreen) {
  Screen->SetSize(1024, 768);
  Form->SetBounds(10, 20, 420, 457);
  Form->SetPosition(poScreenCenter);
  Form->Show();
  EXPECT_EQ(Form->Left(), 302);
  EXPECT_EQ(Form->Top(), 155);
  Form->Hide();
  Form->SetPosition(poDesigned);
  Form->SetBounds(10, 20, 420, 457);
  Form->Show();
  EXPECT_EQ(Form->Left(), 10);
  EXPECT_EQ(Form->Top(), 20);
  Screen->ResetSize();
}

// A window opened again from another comes to the front and takes the keyboard, as a second
// Show of a visible form would not.
TEST_F(FormsTest, BringToFrontActivatesAVisibleForm) {
  auto* Behind = new TForm(&App);
  auto* Front = new TForm(&App);
  Behind->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Behind->Widget()));
  Front->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Front->Widget()));
  Behind->Show();
  EXPECT_FALSE(Behind->Widget()->isActiveWindow());
  Behind->BringToFront();
  EXPECT_TRUE(QTest::qWaitForWindowActive(Behind->Widget()));

  // A minimized one comes back as it was before, maximized or not.
  for (const Qt::WindowStates Before :
       {Qt::WindowStates(Qt::WindowNoState), Qt::WindowStates(Qt::WindowMaximized)}) {
    Front->Widget()->setWindowState(Before | Qt::WindowMinimized);
    ASSERT_TRUE(Front->Widget()->isMinimized());
    Front->BringToFront();
    EXPECT_EQ(Front->Widget()->windowState(), Before);
    EXPECT_TRUE(QTest::qWaitForWindowActive(Front->Widget()));
  }
}

// A panel that takes the focus is reached with Tab, shows the focus, and is pressed by the space
// bar and by Enter as by a click; Enter elsewhere still reaches the default button.
TEST_F(FormsTest, AFocusablePanelIsPressedBySpaceAndEnter) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  auto* P = new TPanel(F);
  P->SetParent(F);
  P->SetBounds(10, 100, 100, 20);
  P->SetCaption("0.071439");
  P->SetTabStop(true);
  int Clicks = 0;
  P->SetOnClick([&](TObject*) { ++Clicks; });
  F->Ok->SetModalResult(mrNone);
  int OkClicks = 0;
  F->Ok->SetOnClick([&](TObject*) { ++OkClicks; });
  F->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  P->Widget()->setFocus();
  ASSERT_TRUE(P->Widget()->hasFocus());
  EXPECT_TRUE(P->FocusShown());
  PressKey(F, Qt::Key_Space);
  PressKey(F, Qt::Key_Return);
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(OkClicks, 0);
  F->Other->Widget()->setFocus();
  EXPECT_FALSE(P->FocusShown());
  F->Edit->Widget()->setFocus();
  PressKey(F, Qt::Key_Return);
  EXPECT_EQ(OkClicks, 1);
  EXPECT_EQ(Clicks, 2);
}

// A key preview that swallows every character, as the keypad's does, still leaves the press of
// the focused button to the space bar, as the framework's own system does.
TEST_F(FormsTest, ASwallowedSpaceStillPressesTheFocusedButton) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  auto* Marker = new TRadioButton(F);
  Marker->SetParent(F);
  Marker->SetBounds(10, 130, 100, 17);
  int Presses = 0;
  Marker->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Presses; };
  F->SetKeyPreview(true);
  std::string Previewed;
  F->OnKeyPress = [&](TObject*, char& Key) {
    Previewed += Key;
    Key = 0;
  };
  F->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  F->Other->Widget()->setFocus();
  TypeChars(F, " ");
  EXPECT_EQ(F->OtherClicks, 1);
  Marker->Widget()->setFocus();
  TypeChars(F, " ");
  EXPECT_EQ(Presses, 1);
  F->Edit->Widget()->setFocus();
  TypeChars(F, " a");
  EXPECT_EQ(F->Edit->Text(), "");
  EXPECT_EQ(Previewed, "   a");
}

// A form larger than the screen it opens on is made to fit its work area before it shows,
// centred or not.
TEST_F(FormsTest, AFormShowsWithinTheWorkAreaOfItsScreen) {
  Screen->SetSize(640, 480);
  Screen->SetWorkAreas({QRect(0, 0, 640, 450)});
  Form->SetBounds(0, 0, 412, 600);
  Form->SetPosition(poScreenCenter);
  Form->Show();
  EXPECT_EQ(Form->Width(), 412);
  EXPECT_EQ(Form->Height(), 450);
  EXPECT_EQ(Form->Left(), (640 - 412) / 2);
  Form->Hide();
  Form->SetPosition(poDesigned);
  Form->SetBounds(700, 500, 2000, 300);
  Form->Show();
  EXPECT_EQ((std::vector<int>{Form->Left(), Form->Top(), Form->Width(), Form->Height()}),
            (std::vector<int>{0, 150, 640, 300}));
  Screen->ResetSize();
}

// The keypad is one form shown again for every value asked.
TEST_F(FormsTest, ModalFormShownAgainStartsAfresh) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  int Shows = 0;
  F->OnShow = [&](TObject*) { ++Shows; };
  QTimer::singleShot(0, [&] { QTest::mouseClick(F->Ok->Widget(), Qt::LeftButton); });
  EXPECT_EQ(F->ShowModal(), mrOk);
  EXPECT_FALSE(F->Widget()->isVisible());
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(F->ModalResult(), mrNone);
    QTest::mouseClick(F->Cancel->Widget(), Qt::LeftButton);
  });
  EXPECT_EQ(F->ShowModal(), mrCancel);
  EXPECT_EQ(Shows, 2);
  F->Show();
  EXPECT_THROW(F->ShowModal(), Exception);
}

TEST_F(FormsTest, HintsShowOnlyWhereTheFormAllowsThem) {
  auto* B = new TButton(Form);
  B->SetParent(Form);
  B->SetBounds(10, 10, 65, 20);
  B->SetHint("Swap encoder direction");
  Form->Show();
  auto AskForHint = [&] {
    QToolTip::hideText();
    QHelpEvent E(QEvent::ToolTip, QPoint(5, 5), B->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(B->Widget(), &E);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(AskForHint(), QString());
  Form->SetShowHint(true);
  EXPECT_EQ(AskForHint(), "Swap encoder direction");
  QToolTip::hideText();
}

TEST_F(FormsTest, FormTooSmallToSeeKeepsItsMinimumSizeAndShows) {
  Form->SetBounds(100, 50, 0, 0);
  EXPECT_EQ(Form->Left(), 100);
  EXPECT_EQ(Form->Width(), MinFormWidth);
  EXPECT_EQ(Form->Height(), MinFormHeight);
  Form->SetBounds(100, 50, -30, 5);
  EXPECT_EQ(Form->Width(), MinFormWidth);
  Form->Show();
  EXPECT_TRUE(Form->Widget()->isVisible());
  // The user cannot shrink it further either.
  Form->Widget()->resize(1, 1);
  EXPECT_EQ(Form->Widget()->size(), QSize(MinFormWidth, MinFormHeight));
}

// Were the focus handed on to the next button, Enter would press that one instead.
TEST_F(FormsTest, HidingTheFocusedButtonLeavesTheFocusWithItsForm) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  F->Other->SetTabOrder(0);
  F->Ok->SetTabOrder(1);
  QWidget* Previous = nullptr;
  F->ApplyTabOrder(Previous);
  F->SetActiveControl(F->Other);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(F->Widget()->focusWidget(), F->Other->Widget());
    F->Ok->Hide();
    F->Other->Hide();
    EXPECT_EQ(F->Widget()->focusWidget(), F->Widget());
    PressKey(F, Qt::Key_Return); // nothing to press: the default button is hidden
    EXPECT_EQ(F->OtherClicks, 0);
    F->SetModalResult(99);
  });
  EXPECT_EQ(F->ShowModal(), 99);
}

// A box opened in the middle of the destruction would let the form's timers tick on.
TEST_F(FormsTest, ErrorsOfHideAndDestroyHandlersAreShownOnceTheFormHasGone) {
  auto* F = new TForm(&App);
  auto* T = new TTimer(F);
  T->SetInterval(1);
  F->OnHide = [](TObject*) { throw Exception("hide failed"); };
  F->OnDestroy = [](TObject*) { throw Exception("Unable to write to a.ini"); };
  F->Show();
  QPointer<QWidget> W = F->Widget();
  TComponent::Free(F);
  EXPECT_TRUE(W.isNull());
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  EXPECT_EQ(Errors, (std::vector<std::string>{"hide failed\nUnable to write to a.ini"}));
  // Outside the destruction an error is shown at once.
  auto* G = new TForm(&App);
  G->OnShow = [](TObject*) { throw Exception("show failed"); };
  G->Show();
  EXPECT_EQ(Errors.back(), "show failed");
}

// Were a failed key passed on, the focused default button would act on Enter a second time.
TEST_F(FormsTest, AKeyWhoseHandlingFailedGoesNoFurther) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  int Clicks = 0;
  F->Ok->SetOnClick([&](TObject*) {
    ++Clicks;
    throw Exception("Unable to write to a.ini");
  });
  F->Ok->SetModalResult(mrNone);
  F->SetKeyPreview(true);
  F->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'a')
      throw Exception("key failed");
  };
  F->Show();
  F->Ok->Widget()->setFocus();
  PressKey(F, Qt::Key_Return);
  EXPECT_EQ(Clicks, 1);
  F->Edit->Widget()->setFocus();
  TypeChars(F, "ab");
  EXPECT_EQ(F->Edit->Text(), "b");
  EXPECT_EQ(Errors, (std::vector<std::string>{"Unable to write to a.ini", "key failed"}));
}

TEST_F(FormsTest, EnterReachesTheFirstDefaultButtonThatCanTakeIt) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  F->Other->SetDefault(true); // a second default button, after OK
  F->Ok->Hide();
  QTimer::singleShot(0, [&] {
    F->Edit->Widget()->setFocus();
    PressKey(F, Qt::Key_Return);
    F->SetModalResult(99);
  });
  EXPECT_EQ(F->ShowModal(), 99);
  EXPECT_EQ(F->OtherClicks, 1);
}

// A form closed by its close box or Close does what OnClose says; freed, it goes once the event
// loop gets to it, and not twice when its owner went first.
TEST_F(FormsTest, CloseHidesOrFreesTheFormAsOnCloseSays) {
  for (TCloseAction Action : {caNone, caHide, caFree}) {
    SCOPED_TRACE(int(Action));
    auto* F = new TForm(&App);
    QPointer<QWidget> W = F->Widget();
    F->OnClose = [Action](TObject*, TCloseAction& A) {
      EXPECT_EQ(A, caHide);
      A = Action;
    };
    F->Show();
    F->Close();
    EXPECT_EQ(F->Visible(), Action == caNone);
    QTest::qWait(10);
    EXPECT_EQ(W.isNull(), Action == caFree);
    if (Action != caFree)
      TComponent::Free(F);
  }
  auto* F = new TForm(&App);
  F->OnClose = [](TObject*, TCloseAction& A) { A = caFree; };
  F->Show();
  F->Close();
  TComponent::Free(F); // its owner goes first
  QTest::qWait(10);
}

// A modal form belongs to the window that shows it, so that the desktop keeps it above that
// window: the owner is given at every show, as one dialog object serves several windows, and the
// active window has no say.
TEST_F(FormsTest, AModalFormIsTransientForTheWindowThatShowsIt) {
  TForm* Main = nullptr;
  App.CreateForm(Main);
  auto* Other = new TForm(&App);
  auto* Dialog = CreateFormObject<TDialogForm>(nullptr);
  const auto OwnerWhenShownBy = [&](const TForm* By) {
    QWindow* Owner = reinterpret_cast<QWindow*>(1);
    QTimer::singleShot(0, Dialog->Widget(), [&] {
      EXPECT_EQ(Dialog->Widget()->windowHandle()->type(), Qt::Dialog);
      Owner = Dialog->Widget()->windowHandle()->transientParent();
      Dialog->SetModalResult(mrCancel);
    });
    Dialog->ShowModal(By);
    return Owner;
  };
  Main->Show();
  Other->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Other->Widget()));
  EXPECT_EQ(OwnerWhenShownBy(Main), Main->Widget()->windowHandle());
  EXPECT_EQ(OwnerWhenShownBy(Other), Other->Widget()->windowHandle());
  EXPECT_EQ(OwnerWhenShownBy(nullptr), nullptr);
  Other->Hide();
  EXPECT_EQ(OwnerWhenShownBy(Other), nullptr); // a hidden window holds no dialog
  TComponent::Free(Dialog);
}

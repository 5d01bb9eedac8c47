#include "application.h"
#include "extctrls.h"
#include "formkeys.h"
#include "formloader.h"
#include "stdctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::vector<std::string>* Trace = nullptr;
void Note(const std::string& S) {
  if (Trace)
    Trace->push_back(S);
}

// A component that reports its name, its state and its Loaded.
class TTraced : public TPanel {
public:
  explicit TTraced(TComponent* AOwner) : TPanel(AOwner) {}
  void SetName(const std::string& N) override {
    Note("name " + N + (ComponentState() & csLoading ? " loading" : ""));
    TPanel::SetName(N);
  }
  void SetValue(const std::string& V) {
    Note("value " + Name() + "=" + V + (ComponentState() & csLoading ? " loading" : ""));
  }
  void Loaded() override {
    TPanel::Loaded();
    Note("loaded " + Name() + (ComponentState() & csLoading ? " loading" : ""));
  }
  ~TTraced() override { Note("destroyed " + Name()); }
};

class TTracedForm : public TForm {
public:
  explicit TTracedForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormTraced");
    SetCaption("Traced");
    OnCreate = [this](TObject*) {
      Note("create");
      if (FailCreate)
        throw Exception("IO-card not loaded!");
    };
    OnHide = [](TObject*) { Note("hide"); };
    OnDestroy = [](TObject*) { Note("destroy"); };
    A = L.Add<TTraced>("A", this);
    A->SetValue("1");
    B = L.Add<TTraced>("B", A);
    B->SetValue("2");
    L.Finish();
  }
  void Loaded() override {
    TForm::Loaded();
    Note("loaded form");
  }
  static inline bool FailCreate = false;
  TTraced* A;
  TTraced* B;
};

struct FormsTest : ::testing::Test {
  TApplication App;
  std::vector<std::string> Errors;
  std::vector<std::string> Log;
  void SetUp() override {
    App.ErrorBoxHook = [this](const std::string& M) {
      Errors.push_back(M);
      Note("error " + M);
    };
    Trace = &Log;
  }
  void TearDown() override {
    Trace = nullptr;
    TTracedForm::FailCreate = false;
  }
};

// Once Ticks has reached 3, checks the open message box and presses one of its buttons.
void AnswerNextBoxAfterTicks(const QString& ButtonText, const int& Ticks,
                             std::function<void(QMessageBox*)> Check = {}) {
  auto* Poll = new QTimer;
  Poll->setInterval(5);
  QObject::connect(Poll, &QTimer::timeout, [Poll, ButtonText, &Ticks, Check] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Ticks < 3 || !Box)
      return;
    if (Check)
      Check(Box);
    for (QAbstractButton* B : Box->buttons())
      if (B->text() == ButtonText)
        B->click();
    Poll->deleteLater();
    Poll->stop();
  });
  Poll->start();
}

} // namespace

TEST_F(FormsTest, LoadingNamesFirstAppliesPropertiesThenLoadedInOrderThenCreate) {
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  EXPECT_EQ(Log, (std::vector<std::string>{"name A loading", "value A=1 loading", "name B loading",
                                           "value B=2 loading", "loaded form", "loaded A",
                                           "loaded B", "create"}));
  EXPECT_EQ(App.MainForm(), F);
  EXPECT_EQ(F->Name(), "FormTraced");
  EXPECT_EQ(F->Caption(), "Traced");
  EXPECT_EQ(F->B->Parent(), F->A);
  EXPECT_EQ(F->ComponentState() & csLoading, 0u);
}

TEST_F(FormsTest, ErrorInCreateIsShownAndFormStillComesUp) {
  TTracedForm::FailCreate = true;
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(Errors, std::vector<std::string>{"IO-card not loaded!"});
  F->Show();
  EXPECT_TRUE(F->Widget()->isVisible());
}

TEST_F(FormsTest, DestroyHidesRunsOnDestroyThenFreesComponentsWhileNamed) {
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  F->Show();
  Log.clear();
  TComponent::Free(F);
  EXPECT_EQ(Log, (std::vector<std::string>{"hide", "destroy", "destroyed B", "destroyed A"}));
  EXPECT_EQ(App.MainForm(), nullptr);
}

TEST_F(FormsTest, TimersTickInsideModalFormAndWarningDialog) {
  auto* F = new TForm(&App);
  auto* T = new TTimer(F);
  T->SetInterval(10);
  int Ticks = 0;
  T->OnTimer = [&](TObject*) {
    if (++Ticks == 3)
      F->SetModalResult(mrOk);
  };
  EXPECT_EQ(F->ShowModal(), mrOk);
  EXPECT_EQ(Ticks, 3);
  EXPECT_FALSE(F->Visible());

  int DialogTicks = 0;
  T->OnTimer = [&](TObject*) { ++DialogTicks; };
  AnswerNextBoxAfterTicks("Cancel", DialogTicks, [](QMessageBox* Box) {
    EXPECT_EQ(Box->windowTitle(), "Warning");
    EXPECT_EQ(Box->text(), "Sure to clear counter!");
    EXPECT_EQ(Box->icon(), QMessageBox::Warning);
  });
  EXPECT_EQ(MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0), mrCancel);
  DialogTicks = 0;
  AnswerNextBoxAfterTicks("OK", DialogTicks);
  EXPECT_EQ(MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0), mrOk);
}

TEST_F(FormsTest, TimersTickInsideTheErrorBox) {
  App.ErrorBoxHook = nullptr; // the real box
  App.Title = "countertest";
  auto* T = new TTimer(&App);
  T->SetInterval(10);
  int Ticks = 0;
  T->OnTimer = [&](TObject*) { ++Ticks; };
  AnswerNextBoxAfterTicks("OK", Ticks, [](QMessageBox* Box) {
    EXPECT_EQ(Box->windowTitle(), "countertest");
    EXPECT_EQ(Box->text(), "IO-card not loaded!");
    EXPECT_EQ(Box->icon(), QMessageBox::Critical);
  });
  SafeDispatch([] { throw Exception("IO-card not loaded!"); });
  EXPECT_GE(Ticks, 3);
}

TEST_F(FormsTest, TimerErrorIsShownAndTimerGoesOn) {
  auto* T = new TTimer(&App);
  T->SetInterval(5);
  int Ticks = 0;
  T->OnTimer = [&](TObject*) {
    if (++Ticks == 1)
      throw Exception("first tick failed");
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 3; }));
  EXPECT_EQ(Errors, std::vector<std::string>{"first tick failed"});
  T->SetEnabled(false);
  const int Stopped = Ticks;
  QTest::qWait(30);
  EXPECT_EQ(Ticks, Stopped);
}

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
    Other->OnClick = [this](TObject*) { ++OtherClicks; };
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

TEST_F(FormsTest, ClickHandlerErrorIsShownAndProgramGoesOn) {
  auto* F = CreateFormObject<TDialogForm>(&App);
  F->Other->OnClick = [](TObject*) { throw Exception("boom"); };
  F->Show();
  QTest::mouseClick(F->Other->Widget(), Qt::LeftButton);
  QTest::mouseClick(F->Other->Widget(), Qt::LeftButton);
  EXPECT_EQ(Errors, (std::vector<std::string>{"boom", "boom"}));
}

TEST_F(FormsTest, ClosingMainFormEndsRun) {
  TDialogForm* F = nullptr;
  App.CreateForm(F);
  F->Other->OnClick = [&](TObject*) { F->Close(); };
  QTimer::singleShot(0, [&] { QTest::mouseClick(F->Other->Widget(), Qt::LeftButton); });
  App.Run();
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(F->Visible()); // hidden only when destroyed
}

TEST_F(FormsTest, CloseBoxOnModalFormCancels) {
  auto* F = new TForm(&App);
  QTimer::singleShot(0, [&] { F->Widget()->close(); });
  EXPECT_EQ(F->ShowModal(), mrCancel);
}

TEST_F(FormsTest, ErrorsReportedLaterAreShownAfterTheFact) {
  ReportErrorLater("Unable to write to a.ini");
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to a.ini"});
}

TEST(Application, PendingErrorsAreShownWhenTheApplicationEnds) {
  std::vector<std::string> Errors;
  {
    TApplication App;
    App.ErrorBoxHook = [&](const std::string& M) { Errors.push_back(M); };
    App.ShowExceptionLater("late");
  }
  EXPECT_EQ(Errors, std::vector<std::string>{"late"});
  EXPECT_EQ(Application, nullptr);
}

TEST(Screen, GivenSizeOverridesThePrimaryDisplay) {
  Screen->SetSize(1024, 768);
  EXPECT_EQ(Screen->Width(), 1024);
  EXPECT_EQ(Screen->Height(), 768);
  Screen->ResetSize();
  EXPECT_GT(Screen->Width(), 0);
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

TEST_F(FormsTest, TimerMayFreeItselfInItsHandler) {
  auto* T = new TTimer(&App);
  T->SetInterval(1);
  bool Fired = false;
  T->OnTimer = [&](TObject* Sender) {
    Fired = true;
    TComponent::Free(static_cast<TTimer*>(Sender));
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return Fired; }));
  EXPECT_EQ(App.ComponentCount(), 0);
}

/*
 * Checks the sequence TFormLoader drives for a form built in code: each component is named and
 * given its properties while csLoading is set, then Loaded runs for the form and each component in
 * the order they were added, then OnCreate. A traced panel and form write each step into a shared
 * log, and the fixture turns error boxes into a list, so the tests compare the exact order of
 * steps, the errors from OnCreate and Loaded, the order of destruction, and the tab chain the
 * loader builds.
 */
#include "application.h"
#include "controlwidget.h"
#include "extctrls.h"
#include "formloader.h"
#include "stdctrls.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Points to the fixture's Log during a FormLoaderTest and is null otherwise, so Note records
// nothing outside those tests.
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
    // The ' loading' suffix tells whether the name was set while csLoading was on.
    Note("name " + N + (ComponentState() & csLoading ? " loading" : ""));
    TPanel::SetName(N);
  }
  void SetValue(const std::string& V) {
    Note("value " + Name() + "=" + V + (ComponentState() & csLoading ? " loading" : ""));
  }
  void Loaded() override {
    // The expected logs show no ' loading' after this call, so csLoading is already clear when the
    // note is made.
    TPanel::Loaded();
    Note("loaded " + Name() + (ComponentState() & csLoading ? " loading" : ""));
    // The error is not shown at once: the last test expects it only after the event loop has run,
    // with B's Loaded and OnCreate still logged.
    if (FailLoaded)
      throw Exception("Unable to write to " + Name() + ".ini");
  }
  bool FailLoaded = false;
  // Logging the name here lets the destruction test check both the order and that names are still
  // set.
  ~TTraced() override { Note("destroyed " + Name()); }
};

class TTracedForm : public TForm {
public:
  explicit TTracedForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormTraced");
    SetCaption("Traced");
    OnCreate = [](TObject*) {
      Note("create");
      if (FailCreate)
        throw Exception("IO-card not loaded!");
    };
    OnHide = [](TObject*) { Note("hide"); };
    OnDestroy = [](TObject*) { Note("destroy"); };
    A = L.Add<TTraced>("A", this);
    A->SetValue("1");
    // Copied from the static flag before L.Finish, so that A's Loaded sees it.
    A->FailLoaded = FailLoaded;
    // B is given A as its parent, which the first test checks.
    B = L.Add<TTraced>("B", A);
    B->SetValue("2");
    L.Finish();
  }
  void Loaded() override {
    TForm::Loaded();
    Note("loaded form");
  }
  // Static so a test can set them before CreateForm builds the form; TearDown clears them for the
  // next test.
  static inline bool FailCreate = false;
  static inline bool FailLoaded = false;
  TTraced* A;
  TTraced* B;
};

struct FormLoaderTest : ::testing::Test {
  TApplication App;
  std::vector<std::string> Errors;
  std::vector<std::string> Log;
  void SetUp() override {
    // Each message is kept instead of showing a box, and is also noted so it takes its place in
    // the log.
    App.ErrorBoxHook = [this](const std::string& M) {
      Errors.push_back(M);
      Note("error " + M);
    };
    Trace = &Log;
  }
  void TearDown() override {
    Trace = nullptr;
    TTracedForm::FailCreate = false;
    TTracedForm::FailLoaded = false;
  }
};

} // namespace

TEST_F(FormLoaderTest, LoadingNamesFirstAppliesPropertiesThenLoadedInOrderThenCreate) {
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

TEST_F(FormLoaderTest, ErrorInCreateIsShownAndFormStillComesUp) {
  TTracedForm::FailCreate = true;
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  ASSERT_NE(F, nullptr);
  // The OnCreate error is shown once, yet CreateForm still hands back the form.
  EXPECT_EQ(Errors, std::vector<std::string>{"IO-card not loaded!"});
  F->Show();
  EXPECT_TRUE(F->Widget()->isVisible());
}

TEST_F(FormLoaderTest, DestroyHidesRunsOnDestroyThenFreesComponentsWhileNamed) {
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  F->Show();
  Log.clear();
  TComponent::Free(F);
  // The hide and OnDestroy steps come before any component goes, and B is destroyed before A.
  EXPECT_EQ(Log, (std::vector<std::string>{"hide", "destroy", "destroyed B", "destroyed A"}));
  EXPECT_EQ(App.MainForm(), nullptr);
}

TEST_F(FormLoaderTest, FailingLoadedIsShownLaterAndLoadingGoesOn) {
  TTracedForm::FailLoaded = true;
  TTracedForm* F = nullptr;
  App.CreateForm(F);
  EXPECT_EQ(Log, (std::vector<std::string>{"name A loading", "value A=1 loading", "name B loading",
                                           "value B=2 loading", "loaded form", "loaded A",
                                           "loaded B", "create"}));
  // Right after CreateForm nothing has been shown, though A's Loaded threw, and the full log shows
  // loading went on.
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(F->A->ComponentState() & csLoading, 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to A.ini"});
}

// The main window's order: the tool bar's strip first, then the controls below it, while the
// controls inside the strip keep their own order.
TEST(FormLoader, TabOrderChainsControlsByTheirOrderDepthFirst) {
  TApplication App;
  auto* F = new TForm(&App);
  TFormLoader L(F, "FormTabs");
  auto Add = [&](const char* Name, TWinControl* Parent, int Order) {
    auto* B = L.Add<TButton>(Name, Parent);
    B->SetTabOrder(Order);
    return B;
  };
  auto* Panel1 = L.Add<TPanel>("Panel1", F);
  Add("CreateDriver", F, 3);
  Add("Reset", F, 1);
  // Tab order 0 puts Panel1's strip first among the form's controls, while inside it Close at 0
  // comes before Clear at 1.
  Panel1->SetTabOrder(0);
  Add("Clear", Panel1, 1);
  TButton* Close = Add("Close", Panel1, 0);
  Add("Update", F, 2);
  L.Finish();
  F->Show();
  std::vector<std::string> Chain;
  QWidget* W = Close->Widget();
  // Walks the focus chain from Close, skipping widgets without Tab focus; the sixth step comes
  // back to Close, so the chain holds these five buttons in a loop.
  for (int I = 0; I < 6; ++I) {
    // The cast to a reference throws if a tab stop is not a control's own widget.
    Chain.push_back(dynamic_cast<TWidgetLink&>(*W).Control->Name());
    do
      W = W->nextInFocusChain();
    while (!(W->focusPolicy() & Qt::TabFocus));
  }
  EXPECT_EQ(Chain, (std::vector<std::string>{"Close", "Clear", "Reset", "Update", "CreateDriver",
                                             "Close"}));
}

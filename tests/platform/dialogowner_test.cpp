// Every box, message and dialog belongs to the window that asked for it, never to the one that
// happens to be active: the desktop keeps it above that window and centres it there.
#include "application.h"
#include "dialogs.h"
#include "extctrls.h"
#include "stdctrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A click on the button as the mouse gives it: through the framework's dispatch.
void Press(TButton* B) {
  qobject_cast<QAbstractButton*>(B->Widget())->click();
}

struct DialogOwnerTest : ::testing::Test {
  TApplication App;
  TForm* Main = nullptr;
  TForm* Asking = nullptr;

  void SetUp() override {
    App.ErrorBoxHook = nullptr;
    App.CreateForm(Main);
    Main->SetBounds(0, 0, 400, 300);
    Asking = new TForm(&App);
    Asking->SetBounds(420, 0, 300, 200);
    Asking->Show();
    Main->Show();
    Main->BringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main->Widget()));
  }

  // Runs Ask, and once a modal window opens notes the window it belongs to and closes it.
  const QWindow* OwnerOfWhatOpens(const std::function<void()>& Ask) {
    const QWindow* Owner = nullptr;
    bool Seen = false;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      QWidget* Modal = QApplication::activeModalWidget();
      if (!Modal || !Modal->isVisible() || !Modal->windowHandle())
        return;
      Seen = true;
      Owner = Modal->windowHandle()->transientParent();
      if (auto* D = qobject_cast<QDialog*>(Modal))
        D->done(QDialog::Rejected);
      else
        Modal->close();
    });
    Poll.start(10);
    Ask();
    Poll.stop();
    EXPECT_TRUE(Seen) << "nothing opened";
    return Owner;
  }
};

TEST_F(DialogOwnerTest, EveryBoxAndDialogBelongsToTheWindowThatAskedForIt) {
  auto* Button = new TButton(Asking);
  Button->SetParent(Asking);
  auto* Timer = new TTimer(Asking);
  Timer->SetEnabled(false);
  Timer->SetInterval(10);
  auto* SaveDialog = new TSaveDialog(Asking);
  auto* Keypad = new TForm(&App);
  Keypad->SetBounds(0, 0, 200, 100);
  struct TCase {
    const char* Name;
    std::function<void()> Ask;
  };
  const TCase Cases[] = {
      {"an error in a click",
       [&] {
         Button->SetOnClick([](TObject*) { throw Exception("Unable to write to /x.csv"); });
         Press(Button);
       }},
      {"an error in a timer's tick",
       [&] {
         bool Ticked = false;
         Timer->OnTimer = [&](TObject*) {
           Timer->SetEnabled(false);
           Ticked = true;
           throw Exception("no card");
         };
         Timer->SetEnabled(true);
         EXPECT_TRUE(QTest::qWaitFor([&] { return Ticked; }));
       }},
      {"a confirmation",
       [&] { MessageDlg("Sure to clear the log?", mtWarning, mbOKCancel, 0, Asking); }},
      {"the file dialog", [&] { SaveDialog->Execute(); }},
      {"an error after the file dialog closed, when nothing is active",
       [&] {
         Button->SetOnClick([&](TObject*) {
           QTimer::singleShot(50, [] {
             if (auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
               D->reject();
           });
           SaveDialog->Execute();
           throw Exception("Unable to write to /x.csv");
         });
         Press(Button);
       }},
      {"the keypad", [&] { Keypad->ShowModal(Asking); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(OwnerOfWhatOpens(C.Ask), Asking->Widget()->windowHandle());
  }
}

// A box asked for by no window stands on its own: it is not given to the main window.
TEST_F(DialogOwnerTest, ABoxOfNoWindowStandsOnItsOwn) {
  EXPECT_EQ(OwnerOfWhatOpens([] { ShowError("IO-card not loaded!"); }), nullptr);
  EXPECT_EQ(OwnerOfWhatOpens([] { MessageDlg("Sure?", mtWarning, mbOKCancel, 0); }), nullptr);
}

} // namespace

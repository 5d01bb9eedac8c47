#include "platform_fixture.h"
#include "stdctrls.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gmock/gmock.h>

using ApplicationTest = PlatformTest;

TEST_F(ApplicationTest, ClosingTheMainFormEndsRun) {
  TForm* Main = nullptr;
  App.CreateForm(Main);
  auto* B = new TButton(Main);
  B->SetParent(Main);
  B->SetOnClick([&](TObject*) { Main->Close(); });
  QTimer::singleShot(0, [&] { QTest::mouseClick(B->Widget(), Qt::LeftButton); });
  App.Run();
  EXPECT_TRUE(App.Terminated());
  EXPECT_TRUE(Main->Visible()); // hidden only when destroyed
  EXPECT_EQ(App.MainForm(), Main);
}

// A termination signal answers what is open as Cancel would, innermost first, then closes the
// main form as Close does; what fails after it goes to stderr, not into a box that would hold up
// a logout. (The signal's disposition is the default again afterwards: a second one ends the
// program at once.)
TEST_F(ApplicationTest, ATerminationSignalCancelsWhatIsOpenThenClosesTheMainForm) {
  App.ErrorBoxHook = nullptr;
  TForm* Main = nullptr;
  App.CreateForm(Main);
  auto* Dialog = new TForm(&App);
  App.CloseOnTerminationRequests();
  int DialogResult = -1, BoxResult = -1, Later = -1;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(50, [] { ::raise(SIGTERM); });
      BoxResult = MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0);
      // Nothing new opens once the program is closing.
      Later = MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0);
      SafeDispatch([] { throw Exception("Unable to write to /a.ini: No space left on device"); });
    });
    DialogResult = Dialog->ShowModal();
  });
  testing::internal::CaptureStderr();
  App.Run();
  ReportErrorLater("Unable to write to /b.ini: Permission denied");
  App.ShowPendingErrors();
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(BoxResult, mrCancel);
  EXPECT_EQ(Later, mrCancel);
  EXPECT_EQ(DialogResult, mrCancel);
  EXPECT_TRUE(App.Terminated());
  // (Qt's offscreen platform may say something of its own first.)
  EXPECT_THAT(Said, ::testing::EndsWith("Unable to write to /a.ini: No space left on device\n"
                                        "Unable to write to /b.ini: Permission denied\n"));
  // Whichever comes next ends a program whose close is held up: Ctrl+C, then kill.
  for (int Signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction Now {};
    ::sigaction(Signal, nullptr, &Now);
    EXPECT_EQ(Now.sa_handler, SIG_DFL) << Signal;
  }
}

// A signal the program was started to ignore (nohup, a shell's background job) stays ignored:
// the program outlives the terminal it was started from, as was asked.
TEST_F(ApplicationTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  struct sigaction Before {};
  ::sigaction(SIGHUP, &Ignore, &Before);
  TForm* Main = nullptr;
  App.CreateForm(Main);
  App.CloseOnTerminationRequests();
  struct sigaction Hup {
  }, Term{};
  ::sigaction(SIGHUP, nullptr, &Hup);
  ::sigaction(SIGTERM, nullptr, &Term);
  EXPECT_EQ(Hup.sa_handler, SIG_IGN);
  EXPECT_NE(Term.sa_handler, SIG_DFL);
  ::raise(SIGHUP);
  QTest::qWait(50);
  EXPECT_FALSE(App.Terminated());
  ::sigaction(SIGHUP, &Before, nullptr);
}

TEST_F(ApplicationTest, ClickHandlerErrorIsShownAndProgramGoesOn) {
  auto* B = new TButton(Form);
  B->SetParent(Form);
  B->SetOnClick([](TObject*) { throw Exception("boom"); });
  Form->Show();
  QTest::mouseClick(B->Widget(), Qt::LeftButton);
  QTest::mouseClick(B->Widget(), Qt::LeftButton);
  EXPECT_EQ(Errors, (std::vector<std::string>{"boom", "boom"}));
}

TEST_F(ApplicationTest, ErrorBoxAndWarningDialogLookAsTheFrameworksDo) {
  App.ErrorBoxHook = nullptr;
  App.Title = "countertest";
  const int Ready = 3;
  AnswerNextBoxAfterTicks("OK", Ready, [](QMessageBox* Box) {
    EXPECT_EQ(Box->windowTitle(), "countertest");
    EXPECT_EQ(Box->text(), "IO-card not loaded!");
    EXPECT_EQ(Box->icon(), QMessageBox::Critical);
    EXPECT_EQ(Box->buttons().size(), 1);
  });
  SafeDispatch([] { throw Exception("IO-card not loaded!"); });

  for (const char* Answer : {"Cancel", "OK"}) {
    AnswerNextBoxAfterTicks(Answer, Ready, [](QMessageBox* Box) {
      EXPECT_EQ(Box->windowTitle(), "Warning");
      EXPECT_EQ(Box->text(), "Sure to clear counter!");
      EXPECT_EQ(Box->icon(), QMessageBox::Warning);
      EXPECT_EQ(Box->buttons().size(), 2);
    });
    EXPECT_EQ(MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0),
              std::string(Answer) == "OK" ? mrOk : mrCancel);
  }
}

// A box shows its text as it is: a path with what looks like markup in it is not read as markup.
TEST_F(ApplicationTest, BoxesShowTheirTextAsPlainText) {
  App.ErrorBoxHook = nullptr;
  const int Ready = 3;
  const QString Marked = QStringLiteral("Unable to write to /media/usb/<b>x</b>/trend.csv: x");
  const auto Plain = [&](QMessageBox* Box) {
    auto* Label = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->text(), Marked);
    EXPECT_EQ(Label->textFormat(), Qt::PlainText);
  };
  AnswerNextBoxAfterTicks("OK", Ready, Plain);
  SafeDispatch([&] { throw Exception(Marked.toStdString()); });
  AnswerNextBoxAfterTicks("Cancel", Ready, Plain);
  MessageDlg(Marked.toStdString(), mtWarning, mbOKCancel, 0);
}

// Ctrl+C on a box copies its caption and text, as on the framework's own system: a technician
// pastes the message into a report.
TEST_F(ApplicationTest, CtrlCOnABoxCopiesItsCaptionAndText) {
  App.ErrorBoxHook = nullptr;
  App.Title = "countertest";
  QGuiApplication::clipboard()->clear();
  const int Ready = 3;
  AnswerNextBoxAfterTicks("OK", Ready, [](QMessageBox* Box) {
    QTest::keyClick(Box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Box->isVisible());
  });
  SafeDispatch([] { throw Exception("Unable to write to /media/usb/<b>x</b>/trend.csv: x"); });
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "countertest\nUnable to write to /media/usb/<b>x</b>/trend.csv: x\n");
}

TEST_F(ApplicationTest, ErrorsReportedLaterAreShownAfterTheFact) {
  ReportErrorLater("Unable to write to a.ini");
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to a.ini"});
}

TEST_F(ApplicationTest, ErrorsReportedTogetherAreShownInOneBoxEachOnce) {
  ReportErrorLater("Unable to write to /a.ini: Permission denied");
  ReportErrorLater("Unable to write to /b.ini: Is a directory");
  ReportErrorLater("Unable to write to /a.ini: Permission denied");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  QTest::qWait(10);
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to /a.ini: Permission denied\n"
                                             "Unable to write to /b.ini: Is a directory"});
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

TEST(Application, WithoutAnApplicationErrorsGoToStandardError) {
  testing::internal::CaptureStderr();
  SafeDispatch([] { throw Exception("no card"); });
  ReportErrorLater("Unable to write to b.ini");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no card\nUnable to write to b.ini\n");
}

TEST(Screen, GivenSizeOverridesThePrimaryDisplay) {
  Screen->SetSize(1024, 768);
  EXPECT_EQ(Screen->Width(), 1024);
  EXPECT_EQ(Screen->Height(), 768);
  Screen->ResetSize();
  EXPECT_GT(Screen->Width(), 0);
}

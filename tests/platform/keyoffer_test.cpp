// Every key goes to a screen reader first: against a registry of the test's own on a private
// D-Bus bus, which answers as a screen reader would (taking some keys, leaving the others),
// slowly, or not at all.
#include "application.h"
#include "extctrls.h"
#include "formkeys.h"
#include "keyoffer.h"
#include "menus.h"
#include "private_bus.h"
#include "stdctrls.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <vector>

namespace {

// The registry's key notification, as a screen reader behind it answers it: Takes decides
// whether it takes a key (by its text), Delay how long it thinks first (DelayFor, where set, for
// each key by its text); a delay below 0 answers never; ErrorFor, where set and not empty, names
// the error it answers a key with instead. Every key offered is recorded, "+t" for a press of t,
// "-t" for its release.
class TFakeRegistry : public QDBusVirtualObject {
public:
  std::function<bool(const QString& Text)> Takes = [](const QString&) { return false; };
  int Delay = 0;
  std::function<int(const QString& Text)> DelayFor;
  std::function<QString(const QString& Text)> ErrorFor;
  std::vector<std::string> Offered;

  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& M, const QDBusConnection& C) override {
    if (M.member() != QLatin1String("NotifyListenersSync") || M.signature() != "(uiiiisb)")
      return false;
    const QDBusArgument A = M.arguments().at(0).value<QDBusArgument>();
    uint Type = 0;
    int Id = 0, Code = 0, Mods = 0, Time = 0;
    QString Text;
    bool IsText = false;
    A.beginStructure();
    A >> Type >> Id >> Code >> Mods >> Time >> Text >> IsText;
    A.endStructure();
    Offered.push_back((Type == 0 ? "+" : "-") + Text.toStdString());
    const int Delay = DelayFor ? DelayFor(Text) : this->Delay;
    if (Delay < 0)
      return true;
    const QString Error = ErrorFor ? ErrorFor(Text) : QString();
    const QDBusMessage Reply = Error.isEmpty()
                                   ? M.createReply(QVariant(Type == 0 && Takes(Text)))
                                   : M.createErrorReply(Error, QStringLiteral("refused"));
    QTimer::singleShot(Delay, [C, Reply] { QDBusConnection(C).send(Reply); });
    return true;
  }
};

// The registry on a private bus, and the key offer's side of it.
class KeyOfferTest : public PrivateBusTest {
protected:
  void SetUp() override {
    PrivateBusTest::SetUp();
    if (IsSkipped())
      return;
    QDBusConnection Registry = Connection(QStringLiteral("registry-side"));
    ASSERT_TRUE(Registry.registerService(QStringLiteral("org.a11y.atspi.Registry")));
    ASSERT_TRUE(Registry.registerVirtualObject(
        QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"), &Fake));
    Connection(QStringLiteral("offer-side"));
    KeyOffer::UseRegistry(QStringLiteral("offer-side"), 600, 300);
    Form = new TForm(&App);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetKeyPreview(true);
    Form->OnKeyPress = [this](TObject*, char& Key) {
      Typed += Key;
      Key = 0;
    };
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
  }
  void TearDown() override {
    KeyOffer::UseRegistry(QString());
    QDBusConnection Registry = Connection(QStringLiteral("registry-side"));
    Registry.unregisterObject(QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"));
    Registry.unregisterService(QStringLiteral("org.a11y.atspi.Registry"));
  }
  void Type(const std::string& Keys) { TypeChars(Form, Keys); }
  // Runs the event loop until Done, for at most two seconds.
  static bool Until(const std::function<bool()>& Done) { return QTest::qWaitFor(Done, 2000); }

  TApplication App;
  TFakeRegistry Fake;
  TForm* Form = nullptr;
  std::string Typed;
};

// Each press and each release reaches the screen reader, in order; a key it takes never reaches
// the program, the others do, in the order typed.
TEST_F(KeyOfferTest, TheScreenReaderHearsEveryKeyFirstAndTheProgramGetsWhatItLeaves) {
  Fake.Takes = [](const QString& Text) { return Text == "x"; };
  Type("2x3");
  ASSERT_TRUE(Until([&] { return Typed == "23"; })) << Typed;
  EXPECT_EQ(Fake.Offered, (std::vector<std::string>{"+2", "-2", "+x", "-x", "+3", "-3"}));
  QTest::qWait(100);
  EXPECT_EQ(Typed, "23");
}

// A slow screen reader (beyond the 100 ms Qt's bridge waits) holds the keys: none reaches the
// program before its answer, a key it takes never does, and the others come in order.
TEST_F(KeyOfferTest, KeysWaitForASlowScreenReaderInOrder) {
  Fake.Delay = 200;
  Fake.Takes = [](const QString& Text) { return Text == "2"; };
  Type("123");
  QTest::qWait(100);
  EXPECT_EQ(Typed, "");
  ASSERT_TRUE(Until([&] { return Typed == "13"; })) << Typed;
}

// A shortcut acts only once the screen reader has left its key; one it takes acts not at all.
TEST_F(KeyOfferTest, AShortcutActsOnlyOnceTheScreenReaderLeftItsKey) {
  auto* Menu = new TPopupMenu(Form);
  int Trends = 0;
  Menu->Add("&Trend...", "Ctrl+T", [&](TObject*) { ++Trends; });
  Form->SetKeyPreview(false);
  Fake.Delay = 200;
  bool Take = true;
  Fake.Takes = [&](const QString&) { return Take; };
  PressKey(Form, Qt::Key_T, Qt::ControlModifier); // Control down, T, T up, Control up
  ASSERT_TRUE(Until([&] { return Fake.Offered.size() == 4; }));
  QTest::qWait(300);
  EXPECT_EQ(Trends, 0);
  Take = false;
  PressKey(Form, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Trends, 0); // not before the answer
  ASSERT_TRUE(Until([&] { return Trends == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(Trends, 1);
}

// A key that opens a modal window: the keys typed into that window reach it, in order, while the
// first key is still being handled.
TEST_F(KeyOfferTest, KeysTypedIntoAModalWindowAKeyOpenedReachIt) {
  Fake.Delay = 50;
  auto* Dialog = new TForm(&App);
  Dialog->SetBounds(0, 0, 200, 100);
  Dialog->SetKeyPreview(true);
  std::string InDialog;
  Dialog->OnKeyPress = [&](TObject*, char& Key) {
    InDialog += Key;
    if (InDialog == "45")
      Dialog->SetModalResult(mrOk);
    Key = 0;
  };
  Form->OnKeyPress = [&](TObject*, char& Key) {
    Typed += Key;
    Key = 0;
    QTimer::singleShot(100, [&] { TypeChars(Dialog, "45"); });
    Dialog->ShowModal();
  };
  Type("k");
  ASSERT_TRUE(Until([&] { return InDialog == "45" && !Dialog->Visible(); })) << InDialog;
  EXPECT_EQ(Typed, "k");
}

// Keys typed ahead into a window, which a modal window one of them opened now blocks, are
// dropped, as Qt drops them without a screen reader: a second Enter must not press the button
// behind the keypad again, an Escape must not close the window behind its file dialog.
TEST_F(KeyOfferTest, KeysTypedAheadIntoAWindowAModalOneNowBlocksAreDropped) {
  Fake.Delay = 20;
  Form->SetKeyPreview(false);
  auto* Dialog = new TForm(&App);
  Dialog->SetBounds(0, 0, 200, 100);
  int Opens = 0;
  auto* Open = new TButton(Form);
  Open->SetParent(Form);
  Open->SetBounds(10, 10, 80, 24);
  Open->SetOnClick([&](TObject*) {
    ++Opens;
    QTimer::singleShot(500, [&] { Dialog->SetModalResult(mrCancel); });
    Dialog->ShowModal();
  });
  Open->Widget()->setFocus();
  std::vector<std::string> Errors;
  App.ErrorBoxHook = [&](const std::string& M) { Errors.push_back(M); };
  QWindow* W = Form->Widget()->windowHandle();
  // As the window system queues them: both presses before the first is handled.
  for (int I = 0; I < 2; ++I)
    for (QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease})
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          W, T, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  ASSERT_TRUE(Until([&] { return Fake.Offered.size() == 4 && !Dialog->Visible(); }));
  QTest::qWait(200);
  EXPECT_EQ(Opens, 1);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  App.ErrorBoxHook = nullptr;
}

// A registry that stops answering: the key it leaves goes to the program after the wait, the
// keys after it wait a shorter time, still offered, never handed on unoffered, and one the screen
// reader takes within that time never reaches the program; stderr says it once.
TEST_F(KeyOfferTest, AfterAStallKeysStillWaitForTheScreenReader) {
  Fake.DelayFor = [](const QString& Text) { return Text == "1" ? -1 : Text == "x" ? 200 : 0; };
  Fake.Takes = [](const QString& Text) { return Text == "x"; };
  testing::internal::CaptureStderr();
  Type("1");
  QTest::qWait(400);
  EXPECT_EQ(Typed, "");
  ASSERT_TRUE(Until([&] { return Typed == "1"; }));
  Type("x2x3");
  ASSERT_TRUE(Until([&] { return Typed == "123"; })) << Typed;
  QTest::qWait(300);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Typed, "123");
  EXPECT_EQ(Fake.Offered,
            (std::vector<std::string>{"+1", "-1", "+x", "-x", "+2", "-2", "+x", "-x", "+3", "-3"}));
  EXPECT_NE(Err.find("did not answer"), std::string::npos) << Err;
  EXPECT_EQ(Err.find("did not answer"), Err.rfind("did not answer")) << Err;
  EXPECT_EQ(Err.find("keyEventError"), std::string::npos) << Err;
}

// A registry gone from the bus is said as gone, once: the keys it held and those after them go to
// the program at once; offers start again when a registry comes back.
TEST_F(KeyOfferTest, ARegistryGoneFromTheBusIsSaidOnceAndKeysGoOnAtOnce) {
  Fake.Delay = 100;
  Type("1");
  ASSERT_TRUE(Until([&] { return Typed == "1"; }));
  Fake.Delay = -1;
  testing::internal::CaptureStderr();
  Type("23");
  QTest::qWait(100);
  EXPECT_EQ(Typed, "1");
  QElapsedTimer Gone;
  Gone.start();
  QDBusConnection::disconnectFromBus(QStringLiteral("registry-side"));
  ASSERT_TRUE(Until([&] { return Typed == "123"; })) << Typed;
  EXPECT_LT(Gone.elapsed(), 400); // not the wait of 600 ms
  const std::size_t Offered = Fake.Offered.size();
  Type("45");
  EXPECT_EQ(Typed, "12345"); // at once
  EXPECT_EQ(Fake.Offered.size(), Offered);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("gone"), std::string::npos) << Err;
  EXPECT_EQ(Err.find("gone"), Err.rfind("gone")) << Err;
  EXPECT_EQ(Err.find("did not answer"), std::string::npos) << Err;

  QDBusConnection Registry = Connection(QStringLiteral("registry-side"));
  ASSERT_TRUE(Registry.registerVirtualObject(
      QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"), &Fake));
  ASSERT_TRUE(Registry.registerService(QStringLiteral("org.a11y.atspi.Registry")));
  Fake.Delay = 0;
  ASSERT_TRUE(Until([&] {
    Type("7");
    return Fake.Offered.size() > Offered;
  }));
  Fake.Takes = [](const QString& Text) { return Text == "6"; };
  Type("67");
  ASSERT_TRUE(Until([&] { return Fake.Offered.back() == "-7"; }));
  ASSERT_TRUE(Until([&] { return Typed.substr(Typed.size() - 2) == "77"; })) << Typed;
  EXPECT_EQ(Typed.find('6'), std::string::npos) << Typed;
}

// A registry that answers a key with an error is still there: that key goes to the program,
// and the keys after it are offered, the screen reader's taken; nothing is said of a registry
// gone.
TEST_F(KeyOfferTest, AnErrorForOneKeyEndsNoOffers) {
  for (const char* Error :
       {"org.freedesktop.DBus.Error.Failed", "org.freedesktop.DBus.Error.UnknownMethod"}) {
    SCOPED_TRACE(Error);
    Typed.clear();
    Fake.Offered.clear();
    Fake.ErrorFor = [Error](const QString& Text) {
      return Text == "1" ? QString::fromLatin1(Error) : QString();
    };
    Fake.Takes = [](const QString& Text) { return Text == "x"; };
    testing::internal::CaptureStderr();
    Type("1");
    ASSERT_TRUE(Until([&] { return Typed == "1"; }));
    Type("2x3");
    ASSERT_TRUE(Until([&] { return Typed == "123"; })) << Typed;
    QTest::qWait(100);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Typed, "123");
    EXPECT_EQ(Fake.Offered,
              (std::vector<std::string>{"+1", "-1", "+2", "-2", "+x", "-x", "+3", "-3"}));
    EXPECT_EQ(Err.find("gone"), std::string::npos) << Err;
  }
}

// The call's own time-out, handled before the key's wait by a main thread kept busy, is that key
// left unanswered: the keys after it are still offered, and the registry is not said gone.
TEST_F(KeyOfferTest, ATimeOutOfTheCallIsNoRegistryGone) {
  Type("0");
  ASSERT_TRUE(Until([&] { return Typed == "0"; }));
  Fake.DelayFor = [](const QString& Text) { return Text == "1" ? -1 : 0; };
  Fake.Takes = [](const QString& Text) { return Text == "x"; };
  testing::internal::CaptureStderr();
  Type("1");
  // Busy past the key's wait and the call's time-out (600 + 300 ms here) at once.
  QThread::msleep(1500);
  ASSERT_TRUE(Until([&] { return Typed == "01"; })) << Typed;
  const std::size_t Before = Fake.Offered.size();
  Type("x2");
  ASSERT_TRUE(Until([&] { return Typed == "012"; })) << Typed;
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Fake.Offered.size(), Before + 4);
  EXPECT_EQ(Err.find("gone"), std::string::npos) << Err;
}

// Where the bus has no registry, every key goes to the program at once.
TEST_F(KeyOfferTest, WithoutARegistryKeysGoToTheProgramAtOnce) {
  QDBusConnection(QStringLiteral("registry-side"))
      .unregisterService(QStringLiteral("org.a11y.atspi.Registry"));
  Type("78");
  ASSERT_TRUE(Until([&] { return Typed == "78"; }));
  EXPECT_TRUE(Fake.Offered.empty());
  KeyOffer::UseRegistry(QStringLiteral("no-such-connection"));
  Type("9");
  EXPECT_EQ(Typed, "789");
}

// Input keeps its order: a click or a wheel turn that comes after keys held for the screen reader
// acts after them.
TEST_F(KeyOfferTest, AClickOrAWheelTurnAfterHeldKeysActsAfterThem) {
  struct TCase {
    const char* Name;
    std::function<void(QWindow*)> Send;
  };
  const TCase Cases[] = {
      {"click", [](QWindow* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(40, 20)); }},
      {"wheel", [](QWindow* W) {
         QWindowSystemInterface::handleWheelEvent(
             W, QPointF(40, 20), W->mapToGlobal(QPointF(40, 20)), QPoint(), QPoint(0, 120));
         QWindowSystemInterface::flushWindowSystemEvents();
       }}};
  Fake.Delay = 200;
  Form->SetKeyPreview(false);
  auto* Target = new QWidget(Form->Widget());
  Target->setGeometry(0, 0, 300, 200);
  Target->setFocusPolicy(Qt::StrongFocus);
  Target->show();
  Target->setFocus();
  std::string Seen;
  struct TRecorder : QObject {
    std::string* Seen;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::KeyPress)
        *Seen += static_cast<QKeyEvent*>(E)->text().toStdString();
      else if (E->type() == QEvent::MouseButtonRelease)
        *Seen += "<click>";
      else if (E->type() == QEvent::Wheel)
        *Seen += "<wheel>";
      return false;
    }
  } Recorder;
  Recorder.Seen = &Seen;
  Target->installEventFilter(&Recorder);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Seen.clear();
    Type("42");
    C.Send(Form->Widget()->windowHandle());
    const std::string Input = std::string("42<") + C.Name + ">";
    ASSERT_TRUE(Until([&] { return Seen.size() >= Input.size(); })) << Seen;
    EXPECT_EQ(Seen, Input);
  }
}

// Keys reach the popups of a modal window, which Qt never blocks: the list of a completer (the
// file dialog's), a menu.
TEST_F(KeyOfferTest, KeysReachThePopupsOfAModalWindow) {
  Fake.Delay = 50;
  auto* Dialog = new TForm(&App);
  Dialog->SetBounds(0, 0, 300, 200);
  auto* Edit = new QLineEdit(Dialog->Widget());
  Edit->setGeometry(10, 10, 200, 24);
  auto* Completer = new QCompleter(QStringList{"alpha", "alps", "beta"}, Edit);
  Edit->setCompleter(Completer);
  QString Text;
  QTimer::singleShot(100, [&] {
    Edit->setFocus();
    TypeChars(Dialog, "a");
    // With its list showing, the window system gives the keys to the list's window.
    ASSERT_TRUE(Until([&] { return Completer->popup()->isVisible(); }));
    QWindow* List = Completer->popup()->windowHandle();
    for (char C : std::string("lps"))
      QTest::sendKeyEvent(QTest::Click, List, Qt::Key(Qt::Key_A + (C - 'a')), QString(QChar(C)),
                          Qt::NoModifier);
    ASSERT_TRUE(Until([&] { return Edit->text() == "alps"; })) << Edit->text().toStdString();
    QTest::sendKeyEvent(QTest::Click, List, Qt::Key_Escape, QString(), Qt::NoModifier);
    ASSERT_TRUE(Until([&] { return !Completer->popup()->isVisible(); }));
    auto* Menu = new QMenu(Dialog->Widget());
    bool Beta = false;
    Menu->addAction(QStringLiteral("&Alpha"));
    QObject::connect(Menu->addAction(QStringLiteral("&Beta")), &QAction::triggered,
                     [&] { Beta = true; });
    Menu->popup(Dialog->Widget()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QTest::sendKeyEvent(QTest::Click, Menu->windowHandle(), Qt::Key_B, QStringLiteral("b"),
                        Qt::NoModifier);
    ASSERT_TRUE(Until([&] { return Beta; }));
    Text = Edit->text();
  });
  // Closed once the keys are done, or after five seconds whatever became of them.
  QTimer::singleShot(5000, [&] { Dialog->SetModalResult(mrCancel); });
  QTimer Done;
  QObject::connect(&Done, &QTimer::timeout, [&] {
    if (!Text.isEmpty())
      Dialog->SetModalResult(mrOk);
  });
  Done.start(50);
  EXPECT_EQ(Dialog->ShowModal(), mrOk);
  EXPECT_EQ(Text, "alps");
}

// A key that opens a modal window as it goes down (Space on a panel): the screen reader hears its
// release too, which Qt drops for the window the modal one now blocks.
TEST_F(KeyOfferTest, PressAndReleaseReachTheScreenReaderInPairs) {
  Form->SetKeyPreview(false);
  auto* Dialog = new TForm(&App);
  Dialog->SetBounds(0, 0, 200, 100);
  auto* Panel = new TPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(10, 10, 80, 24);
  Panel->SetTabStop(true);
  Panel->Widget()->show();
  int Opened = 0;
  Panel->SetOnClick([&](TObject*) {
    ++Opened;
    QTimer::singleShot(300, [&] { Dialog->SetModalResult(mrCancel); });
    Dialog->ShowModal();
  });
  Panel->Widget()->setFocus();
  QWindow* W = Form->Widget()->windowHandle();
  bool ReleasedIntoBlocked = false;
  QTest::keyPress(W, Qt::Key_Space);
  // Released once the dialog shows, to the window it now blocks.
  QTimer::singleShot(100, [&] {
    ReleasedIntoBlocked = Dialog->Visible();
    QTest::keyRelease(W, Qt::Key_Space);
  });
  ASSERT_TRUE(Until([&] { return Opened == 1 && !Dialog->Visible(); }));
  EXPECT_TRUE(ReleasedIntoBlocked);
  QTest::qWait(100);
  EXPECT_EQ(Fake.Offered, (std::vector<std::string>{"+ ", "- "}));
}

} // namespace

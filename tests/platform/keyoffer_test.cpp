// Every key goes to a screen reader first: against a registry of the test's own on a private
// D-Bus bus, which answers as a screen reader would (taking some keys, leaving the others),
// slowly, or not at all.
#include "application.h"
#include "formkeys.h"
#include "keyoffer.h"
#include "menus.h"
#include "private_bus.h"
#include "stdctrls.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <vector>

namespace {

// The registry's key notification, as a screen reader behind it answers it: Takes decides
// whether it takes a key (by its text), Delay how long it thinks first; a delay below 0 answers
// never. Every key offered is recorded, "+t" for a press of t, "-t" for its release.
class TFakeRegistry : public QDBusVirtualObject {
public:
  std::function<bool(const QString& Text)> Takes = [](const QString&) { return false; };
  int Delay = 0;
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
    if (Delay < 0)
      return true;
    const QDBusMessage Reply = M.createReply(QVariant(Type == 0 && Takes(Text)));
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
    KeyOffer::UseRegistry(QStringLiteral("offer-side"), 300, 1000);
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
    QDBusConnection Registry(QStringLiteral("registry-side"));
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

// A registry that does not answer: the keys held go to the program after the wait, and for a
// while keys go straight to it, not offered; then they are offered again.
TEST_F(KeyOfferTest, WithoutAnAnswerTheKeysGoToTheProgramAfterTheWait) {
  Fake.Delay = -1;
  Type("12");
  QTest::qWait(150);
  EXPECT_EQ(Typed, "");
  ASSERT_TRUE(Until([&] { return Typed == "12"; }));
  const std::size_t Offered = Fake.Offered.size();
  Type("3");
  EXPECT_EQ(Typed, "123"); // at once, within the quiet time
  EXPECT_EQ(Fake.Offered.size(), Offered);
  QTest::qWait(1000);
  Fake.Delay = 0;
  Type("4");
  ASSERT_TRUE(Until([&] { return Typed == "1234"; }));
  EXPECT_EQ(Fake.Offered.back(), "-4");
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

} // namespace

// A change of a control's name or description reaches a screen reader with its new text:
// against a connection named as the accessibility bridge's, on a private bus.
#include "accessible_listener.h"
#include "application.h"
#include "atspievents.h"
#include "private_bus.h"
#include "stdctrls.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <vector>

namespace {

// What a screen reader hears of property changes: their names and new values.
class TPropertyListener : public QObject {
  Q_OBJECT
public:
  std::vector<std::pair<std::string, std::string>> Heard;
public slots:
  void Changed(const QDBusMessage& M) {
    const QList<QVariant> A = M.arguments();
    if (A.size() == 5)
      Heard.emplace_back(A.at(0).toString().toStdString(),
                         A.at(3).value<QDBusVariant>().variant().toString().toStdString());
  }
};

class PropertyChangeTest : public PrivateBusTest {
protected:
  void SetUp() override {
    PrivateBusTest::SetUp();
    if (IsSkipped())
      return;
    // The framework tells the changes on the bridge's connection, whose name is "a11y".
    Connection(QStringLiteral("a11y"));
    ASSERT_TRUE(Connection(QStringLiteral("screen-reader"))
                    .connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                             QStringLiteral("PropertyChange"), &Listener,
                             SLOT(Changed(QDBusMessage))));
    App.Initialize();
    Form = new TForm(&App);
    Form->Show();
  }
  void TearDown() override {
    Connection(QStringLiteral("screen-reader"))
        .disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                    QStringLiteral("PropertyChange"), &Listener, SLOT(Changed(QDBusMessage)));
  }

  AccessibilityOn On;
  TApplication App;
  TForm* Form = nullptr;
  TPropertyListener Listener;
};

// Each change is told once, with its new text, for the framework's controls and Qt's alike.
TEST_F(PropertyChangeTest, ANameOrDescriptionChangeIsToldWithItsNewText) {
  auto* Ok = new TButton(Form);
  Ok->SetParent(Form);
  Ok->SetCaption("OK");
  auto* Marker = new TRadioButton(Form);
  Marker->SetParent(Form);
  QAccessible::queryAccessibleInterface(Ok->Widget()); // as a screen reader has met them
  QAccessible::queryAccessibleInterface(Marker->Widget());
  // The caption's own change first, however long the bus takes.
  const std::pair<std::string, std::string> Caption = {"accessible-name", "OK"};
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::find(Listener.Heard.begin(), Listener.Heard.end(), Caption) !=
               Listener.Heard.end();
      },
      2000));
  Listener.Heard.clear();
  Ok->SetAccessibleDescription("2x3");
  Ok->SetAccessibleDescription("2x3");
  Ok->SetAccessibleDescription("6.000000");
  Marker->SetAccessibleName("Over the upper limit");
  const std::vector<std::pair<std::string, std::string>> Want = {
      {"accessible-description", "2x3"},
      {"accessible-description", "6.000000"},
      {"accessible-name", "Over the upper limit"}};
  EXPECT_TRUE(QTest::qWaitFor([&] { return Listener.Heard.size() >= Want.size(); }, 2000));
  QTest::qWait(100);
  EXPECT_EQ(Listener.Heard, Want);
}

} // namespace

#include "atspievents_test.moc"

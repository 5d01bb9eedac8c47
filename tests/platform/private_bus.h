#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// A D-Bus bus of the test program's own, for the tests that speak with the accessibility bus's
// peers: started once, stopped at the end. Connections a test makes to it carry names of its own.
class PrivateBusTest : public ::testing::Test {
public:
  // Ends the bus, once every test is done.
  static void Stop() {
    if (!Bus)
      return;
    Bus->terminate();
    Bus->waitForFinished();
    delete Bus;
    Bus = nullptr;
  }

protected:
  static void SetUpTestSuite() {
    if (Bus)
      return;
    Bus = new QProcess;
    Bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    if (Bus->waitForReadyRead(10000))
      Address = QString::fromLatin1(Bus->readLine()).trimmed();
  }
  void SetUp() override {
    if (Address.isEmpty())
      GTEST_SKIP() << "no dbus-daemon to make a private bus with";
  }
  // A connection to the bus under Name, made the first time it is asked for.
  static QDBusConnection Connection(const QString& Name) {
    QDBusConnection C(Name);
    return C.isConnected() ? C : QDBusConnection::connectToBus(Address, Name);
  }

  static inline QProcess* Bus = nullptr;
  static inline QString Address;
};

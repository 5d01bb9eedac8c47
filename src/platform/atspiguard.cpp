#include "atspiguard.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// The names Qt 6.4's bridge uses: the connection "a11y", and one virtual object for every
// accessible object below this path.
const char* const ConnectionName = "a11y";
const char* const AccessiblePath = "/org/a11y/atspi/accessible";
const char* const RootPath = "/org/a11y/atspi/accessible/root";
const char* const NullPath = "/org/a11y/atspi/null";
const char* const Properties = "org.freedesktop.DBus.Properties";

QAccessibleInterface* InterfaceAt(const QString& Path) {
  if (Path == QLatin1String(RootPath))
    return QAccessible::queryAccessibleInterface(qApp);
  const QString Prefix = QLatin1String(AccessiblePath) + u'/';
  if (!Path.startsWith(Prefix))
    return nullptr;
  bool Ok = false;
  const QAccessible::Id Id = Path.mid(Prefix.size()).toUInt(&Ok);
  return Ok ? QAccessible::accessibleInterface(Id) : nullptr;
}

QString PathOf(QAccessibleInterface* I) {
  if (!I || !I->isValid())
    return QLatin1String(NullPath);
  if (I->role() == QAccessible::Application)
    return QLatin1String(RootPath);
  return QLatin1String(AccessiblePath) + u'/' + QString::number(QAccessible::uniqueId(I));
}

// An AT-SPI object reference, (so), as a property's value.
QVariant Reference(const QDBusConnection& C, const QString& Path) {
  QDBusArgument A;
  A.beginStructure();
  A << C.baseService() << QDBusObjectPath(Path);
  A.endStructure();
  return QVariant::fromValue(A);
}

// The readable properties of the interfaces the bridge exports, from the same interface it
// answers Get with; an empty Interface asks for all of them.
QVariantMap PropertiesOf(QAccessibleInterface* I, const QString& Interface,
                         const QDBusConnection& C) {
  QVariantMap M;
  const bool All = Interface.isEmpty();
  if (All || Interface == u"org.a11y.atspi.Accessible") {
    M[QStringLiteral("Name")] = I->text(QAccessible::Name);
    M[QStringLiteral("Description")] = I->text(QAccessible::Description);
    M[QStringLiteral("ChildCount")] = I->childCount();
    M[QStringLiteral("Parent")] = Reference(C, PathOf(I->parent()));
  }
  if ((All || Interface == u"org.a11y.atspi.Text") && I->textInterface()) {
    M[QStringLiteral("CharacterCount")] = I->textInterface()->characterCount();
    M[QStringLiteral("CaretOffset")] = I->textInterface()->cursorPosition();
  }
  if ((All || Interface == u"org.a11y.atspi.Value") && I->valueInterface()) {
    QAccessibleValueInterface* V = I->valueInterface();
    M[QStringLiteral("CurrentValue")] = V->currentValue().toDouble();
    M[QStringLiteral("MinimumValue")] = V->minimumValue().toDouble();
    M[QStringLiteral("MaximumValue")] = V->maximumValue().toDouble();
    M[QStringLiteral("MinimumIncrement")] = V->minimumStepSize().toDouble();
  }
  return M;
}

// The arguments each method of the bridge takes, by interface and method: the signature of its
// "in" arguments, as its own introspection gives them.
using TSignatures = QHash<QString, QHash<QString, QString>>;

void ReadSignatures(const QString& Xml, TSignatures& Into) {
  // The bridge gives one element per interface, not a document.
  QXmlStreamReader R(QStringLiteral("<node>%1</node>").arg(Xml));
  QString Interface, Method, Signature;
  while (!R.atEnd()) {
    R.readNext();
    if (R.isStartElement()) {
      const QStringView Name = R.name();
      if (Name == u"interface")
        Interface = R.attributes().value(QLatin1String("name")).toString();
      else if (Name == u"method") {
        Method = R.attributes().value(QLatin1String("name")).toString();
        Signature.clear();
      } else if (Name == u"arg" && !Method.isEmpty() &&
                 R.attributes().value(QLatin1String("direction")) == u"in")
        Signature += R.attributes().value(QLatin1String("type"));
    } else if (R.isEndElement() && R.name() == u"method") {
      Into[Interface].insert(Method, Signature);
      Method.clear();
    }
  }
}

class TGuard : public QDBusVirtualObject {
public:
  TGuard(QDBusVirtualObject* Bridge, QObject* Parent)
      : QDBusVirtualObject(Parent), FBridge(Bridge) {}

  QString introspect(const QString& Path) const override {
    return FBridge ? FBridge->introspect(Path) : QString();
  }

  bool handleMessage(const QDBusMessage& M, const QDBusConnection& C) override {
    // The bridge reads the arguments it expects without counting them: a call with others is
    // answered here.
    if (FBridge && M.type() == QDBusMessage::MethodCallMessage &&
        M.interface() != QLatin1String(Properties)) {
      if (!FSignatures.contains(M.interface()))
        ReadSignatures(FBridge->introspect(M.path()), FSignatures);
      const auto Methods = FSignatures.constFind(M.interface());
      // Nothing there has the interface, which the bridge would serve all the same.
      if (Methods == FSignatures.constEnd()) {
        C.send(M.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                  M.path() + QStringLiteral(" has no ") + M.interface()));
        return true;
      }
      const auto Expected = Methods->constFind(M.member());
      if (Expected != Methods->constEnd() && *Expected != M.signature()) {
        C.send(M.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("%1.%2 takes (%3)").arg(M.interface(), M.member(), *Expected)));
        return true;
      }
    }
    if (M.interface() == QLatin1String(Properties)) {
      const qsizetype Count = M.arguments().size();
      if (M.member() == u"GetAll" && Count == 1) {
        QAccessibleInterface* I = InterfaceAt(M.path());
        if (!I || !I->isValid())
          C.send(M.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                    QStringLiteral("No accessible object at this path")));
        else
          C.send(M.createReply(
              QVariant::fromValue(PropertiesOf(I, M.arguments().at(0).toString(), C))));
        return true;
      }
      // The bridge reads two arguments unchecked: only Get (two) and Set (three) reach it.
      if (!(M.member() == u"Get" && Count == 2) && !(M.member() == u"Set" && Count == 3)) {
        C.send(M.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                  QStringLiteral("Unsupported Properties call")));
        return true;
      }
    }
    return FBridge && FBridge->handleMessage(M, C);
  }

private:
  QPointer<QDBusVirtualObject> FBridge;
  TSignatures FSignatures;
};

bool Guarded = false;

// Puts the guard in the bridge's place, once the bridge has registered its objects.
void TryGuard() {
  if (Guarded)
    return;
  QDBusConnection C{QString::fromLatin1(ConnectionName)};
  if (!C.isConnected())
    return;
  auto* Bridge =
      qobject_cast<QDBusVirtualObject*>(C.objectRegisteredAt(QLatin1String(AccessiblePath)));
  if (!Bridge)
    return;
  auto* Guard = new TGuard(Bridge, Bridge); // goes with the bridge's object
  C.unregisterObject(QLatin1String(AccessiblePath), QDBusConnection::UnregisterTree);
  if (!C.registerVirtualObject(QLatin1String(AccessiblePath), Guard, QDBusConnection::SubPath)) {
    C.registerVirtualObject(QLatin1String(AccessiblePath), Bridge, QDBusConnection::SubPath);
    delete Guard;
    return;
  }
  Guarded = true;
}

// The bridge switches accessibility on, which tells the observers, and registers its objects
// right after in the same call: a queued try comes just after them.
class TActivation : public QAccessible::ActivationObserver {
public:
  void accessibilityActiveChanged(bool Active) override {
    if (Active)
      QTimer::singleShot(0, qApp, [] { TryGuard(); });
  }
};

} // namespace

void GuardAccessibilityBus() {
  static TActivation Observer;
  static const bool Installed = (QAccessible::installActivationObserver(&Observer), true);
  (void)Installed;
  TryGuard(); // the bridge may be up already
}

bool AccessibilityBusGuarded() {
  return Guarded;
}

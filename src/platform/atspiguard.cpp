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

// What the bridge's own introspection gives of an interface: the signature of each method's "in"
// arguments, and its properties, each with whether it can be set.
struct TInterfaceInfo {
  QHash<QString, QString> Methods;
  QHash<QString, bool> Properties;
};
using TInterfaces = QHash<QString, TInterfaceInfo>;

void ReadInterfaces(const QString& Xml, TInterfaces& Into) {
  // The bridge gives one element per interface, not a document.
  QXmlStreamReader R(QStringLiteral("<node>%1</node>").arg(Xml));
  QString Interface, Method, Signature;
  while (!R.atEnd()) {
    R.readNext();
    if (R.isStartElement()) {
      const QStringView Name = R.name();
      const QXmlStreamAttributes A = R.attributes();
      if (Name == u"interface") {
        Interface = A.value(QLatin1String("name")).toString();
        Into[Interface];
      } else if (Name == u"method") {
        Method = A.value(QLatin1String("name")).toString();
        Signature.clear();
      } else if (Name == u"property") {
        Into[Interface].Properties.insert(A.value(QLatin1String("name")).toString(),
                                          A.value(QLatin1String("access")) == u"readwrite");
      } else if (Name == u"arg" && !Method.isEmpty() &&
                 A.value(QLatin1String("direction")) == u"in")
        Signature += A.value(QLatin1String("type"));
    } else if (R.isEndElement() && R.name() == u"method") {
      Into[Interface].Methods.insert(Method, Signature);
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

  // The bridge reads the arguments it expects of a call without counting them, and serves a
  // Properties call as the method named "Get" or "Set" and the property, on the arguments given:
  // what it would read wrongly is answered here.
  bool handleMessage(const QDBusMessage& M, const QDBusConnection& C) override {
    if (!FBridge)
      return false;
    if (M.type() != QDBusMessage::MethodCallMessage)
      return FBridge->handleMessage(M, C);
    if (M.interface() == QLatin1String(Properties))
      return HandleProperties(M, C);
    const TInterfaceInfo* Info = InterfaceInfo(M.interface(), M.path());
    // Nothing there has the interface, which the bridge would serve all the same.
    if (!Info)
      return Refuse(M, C, "UnknownInterface",
                    M.path() + QStringLiteral(" has no ") + M.interface());
    const auto Expected = Info->Methods.constFind(M.member());
    if (Expected == Info->Methods.constEnd()) {
      // The bridge also serves its properties' getters and setters as methods of their own
      // names, a setter reading the arguments a Properties call has: only a call without
      // arguments, to what is no setter, reaches it.
      if (!M.signature().isEmpty() || M.member().startsWith(u"Set"))
        return Refuse(M, C, "UnknownMethod",
                      QStringLiteral("%1 has no method %2(%3)")
                          .arg(M.interface(), M.member(), M.signature()));
    } else if (*Expected != M.signature()) {
      return Refuse(M, C, "InvalidArgs",
                    QStringLiteral("%1.%2 takes (%3)").arg(M.interface(), M.member(), *Expected));
    } else if (M.interface() == u"org.a11y.atspi.Value" && M.member() == u"SetCurrentValue") {
      // The bridge reads this method's value where a Properties call has it; clients set the
      // property instead.
      return Refuse(M, C, "NotSupported",
                    QStringLiteral("Set the property CurrentValue through Properties.Set"));
    }
    return FBridge->handleMessage(M, C);
  }

private:
  QPointer<QDBusVirtualObject> FBridge;
  TInterfaces FInterfaces;

  static bool Refuse(const QDBusMessage& M, const QDBusConnection& C, const char* Error,
                     const QString& Text) {
    C.send(M.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.") + QLatin1String(Error),
                              Text));
    return true;
  }

  // The interface as the bridge describes it, read from the object at Path the first time it is
  // asked for; null where neither that object nor one read before has it.
  const TInterfaceInfo* InterfaceInfo(const QString& Interface, const QString& Path) {
    if (!FInterfaces.contains(Interface))
      ReadInterfaces(FBridge->introspect(Path), FInterfaces);
    const auto Found = FInterfaces.constFind(Interface);
    return Found == FInterfaces.constEnd() ? nullptr : &*Found;
  }

  bool HandleProperties(const QDBusMessage& M, const QDBusConnection& C) {
    const QList<QVariant> Args = M.arguments();
    if (M.member() == u"GetAll" && M.signature() == u"s") {
      QAccessibleInterface* I = InterfaceAt(M.path());
      if (!I || !I->isValid())
        return Refuse(M, C, "UnknownObject", QStringLiteral("No accessible object at this path"));
      C.send(M.createReply(QVariant::fromValue(PropertiesOf(I, Args.at(0).toString(), C))));
      return true;
    }
    const bool Get = M.member() == u"Get" && M.signature() == u"ss";
    const bool Set = M.member() == u"Set" && M.signature() == u"ssv";
    if (!Get && !Set)
      return Refuse(M, C, "InvalidArgs", QStringLiteral("Unsupported Properties call"));
    const QString Interface = Args.at(0).toString(), Property = Args.at(1).toString();
    const TInterfaceInfo* Info = InterfaceInfo(Interface, M.path());
    if (!Info || !Info->Properties.contains(Property) || (Set && !Info->Properties.value(Property)))
      return Refuse(M, C, "UnknownProperty",
                    QStringLiteral("%1 has no %2property %3")
                        .arg(Interface, Set ? QStringLiteral("writable ") : QString(), Property));
    return FBridge->handleMessage(M, C);
  }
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

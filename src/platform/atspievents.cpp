#include "atspievents.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// The names and paths Qt 6.4's bridge uses.
const char* const ConnectionName = "a11y";
const char* const AccessiblePath = "/org/a11y/atspi/accessible/";
const char* const RootPath = "/org/a11y/atspi/accessible/root";

QAccessible::UpdateHandler Previous = nullptr;
void OnUpdate(QAccessibleEvent* E);

// A name or description change with its new text, as AT-SPI tells it: the property, two details
// of 0, the new text, and the application's root.
bool TellProperty(QAccessibleEvent* E) {
  QDBusConnection C{QString::fromLatin1(ConnectionName)};
  QAccessibleInterface* I = E->accessibleInterface();
  if (!C.isConnected() || !I || !I->isValid())
    return false;
  const bool Name = E->type() == QAccessible::NameChanged;
  const QString Path =
      I->role() == QAccessible::Application
          ? QLatin1String(RootPath)
          : QLatin1String(AccessiblePath) + QString::number(QAccessible::uniqueId(I));
  QDBusArgument Root;
  Root.beginStructure();
  Root << C.baseService() << QDBusObjectPath(QLatin1String(RootPath));
  Root.endStructure();
  QDBusMessage Signal = QDBusMessage::createSignal(
      Path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
  Signal << QString::fromLatin1(Name ? "accessible-name" : "accessible-description") << 0 << 0
         << QVariant::fromValue(
                QDBusVariant(I->text(Name ? QAccessible::Name : QAccessible::Description)))
         << QVariant::fromValue(Root);
  return C.send(Signal);
}

// Every other event goes where it went before: for a moment this handler stands aside.
void OnUpdate(QAccessibleEvent* E) {
  const QAccessible::Event T = E->type();
  if ((T == QAccessible::NameChanged || T == QAccessible::DescriptionChanged) && TellProperty(E))
    return;
  QAccessible::installUpdateHandler(Previous);
  QAccessible::updateAccessibility(E);
  QAccessible::installUpdateHandler(&OnUpdate);
}

} // namespace

void TellPropertyChanges() {
  static const bool Installed = (Previous = QAccessible::installUpdateHandler(&OnUpdate), true);
  (void)Installed;
}

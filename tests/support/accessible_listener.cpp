/*
 * Switches Qt accessibility on and off through the platform integration and records accessibility
 * events in two process-wide lists. AccessibleListener clears both lists, installs Record as Qt's
 * update handler and switches accessibility on; its destructor switches it off and puts back the
 * handler it replaced, so nested listeners must end in the reverse order of their start. Record
 * files value changes and inserted text in one list and description changes in the other, which
 * ValuesOf and DescriptionsOf filter by object.
 */
#include "accessible_listener.h"

#include <QAccessibleInterface>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Accessibility is on when the platform says so; Qt's own tests switch it the same way.
void SetActive(bool Active) {
  // With no accessibility object from the platform integration, nothing is switched.
  if (QPlatformAccessibility* A = QGuiApplicationPrivate::platformIntegration()->accessibility())
    A->setActive(Active);
}

} // namespace

AccessibilityOn::AccessibilityOn() {
  SetActive(true);
}

AccessibilityOn::~AccessibilityOn() {
  SetActive(false);
}

AccessibleListener::AccessibleListener() {
  // The lists are static, so a new listener drops whatever an earlier one recorded.
  Announced().clear();
  Described().clear();
  // The replaced handler is kept so the destructor can reinstall it.
  FPrevious = QAccessible::installUpdateHandler(&Record);
  SetActive(true);
}

AccessibleListener::~AccessibleListener() {
  SetActive(false);
  QAccessible::installUpdateHandler(FPrevious);
}

std::vector<QString> AccessibleListener::ValuesOf(const QObject* Object) {
  std::vector<QString> Values;
  // Objects are matched by address alone and never dereferenced here.
  for (const auto& [O, V] : Announced())
    if (O == Object)
      Values.push_back(V);
  return Values;
}

std::vector<QString> AccessibleListener::DescriptionsOf(const QObject* Object) {
  std::vector<QString> Descriptions;
  for (const auto& [O, D] : Described())
    if (O == Object)
      Descriptions.push_back(D);
  return Descriptions;
}

QString AccessibleListener::Read(QObject* Object, QAccessible::Text T) {
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(Object);
  return I ? I->text(T) : QStringLiteral("<none>");
}

// A value change carries the new value; an edit's new text comes as a text update.
void AccessibleListener::Record(QAccessibleEvent* E) {
  // Other event types are ignored, as is a description change without an interface.
  if (E->type() == QAccessible::ValueChanged)
    Announced().emplace_back(E->object(),
                             static_cast<QAccessibleValueChangeEvent*>(E)->value().toString());
  else if (E->type() == QAccessible::TextUpdated)
    Announced().emplace_back(E->object(),
                             static_cast<QAccessibleTextUpdateEvent*>(E)->textInserted());
  else if (E->type() == QAccessible::DescriptionChanged && E->accessibleInterface())
    Described().emplace_back(E->object(), E->accessibleInterface()->text(QAccessible::Description));
}

std::vector<std::pair<const QObject*, QString>>& AccessibleListener::Described() {
  // A function-local static, built on first use and shared by every listener.
  static std::vector<std::pair<const QObject*, QString>> Descriptions;
  return Descriptions;
}

std::vector<std::pair<const QObject*, QString>>& AccessibleListener::Announced() {
  static std::vector<std::pair<const QObject*, QString>> Values;
  return Values;
}

#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

// Accessibility on, as a screen reader turns it on, while it lives; events go where they would.
class AccessibilityOn {
public:
  AccessibilityOn();
  AccessibilityOn(const AccessibilityOn&) = delete;
  AccessibilityOn& operator=(const AccessibilityOn&) = delete;
  ~AccessibilityOn();
};

// Listens as assistive technology does: while it lives, accessibility is on, as a screen reader
// turns it on, and every value change announced is recorded.
class AccessibleListener {
public:
  AccessibleListener();
  AccessibleListener(const AccessibleListener&) = delete;
  AccessibleListener& operator=(const AccessibleListener&) = delete;
  ~AccessibleListener();

  // The values (and an edit's texts) announced for Object so far, in order.
  static std::vector<QString> ValuesOf(const QObject* Object);
  // The descriptions Object was given so far, each as it was told, in order.
  static std::vector<QString> DescriptionsOf(const QObject* Object);

  // What assistive technology reads of Object now: its name or its value; "<none>" when it
  // finds nothing to read.
  static QString Read(QObject* Object, QAccessible::Text T);

private:
  static void Record(QAccessibleEvent* E);
  static std::vector<std::pair<const QObject*, QString>>& Announced();
  static std::vector<std::pair<const QObject*, QString>>& Described();

  QAccessible::UpdateHandler FPrevious;
};

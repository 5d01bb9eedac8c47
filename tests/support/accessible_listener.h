#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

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

  // What assistive technology reads of Object now: its name or its value; "<none>" when it
  // finds nothing to read.
  static QString Read(QObject* Object, QAccessible::Text T);

private:
  static void Record(QAccessibleEvent* E);
  static std::vector<std::pair<const QObject*, QString>>& Announced();

  QAccessible::UpdateHandler FPrevious;
};

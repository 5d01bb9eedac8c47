#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive technology is told of the framework's panels, labels and radio buttons: a name
// that says what the control is (its AccessibleName, else its caption without the '&') and the
// text it shows as its value; the edit, read whole and, read-only, without a selection. Push
// buttons and check boxes keep Qt's own, which name them by their captions without the '&'.
QAccessibleInterface* ControlAccessible(const QString& ClassName, QObject* Object);

#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive technology is told of the framework's panels, labels and radio buttons: a name
// that says what the control is (its AccessibleName, else its caption without the '&') and the
// text it shows as its value. Push buttons, check boxes and edits keep Qt's own, which name them
// by their captions without the '&' and give an edit's text as its value.
QAccessibleInterface* ControlAccessible(const QString& ClassName, QObject* Object);

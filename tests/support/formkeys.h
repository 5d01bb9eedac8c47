#pragma once

#include "forms.h"

#include <QTest>
#include <QWindow>
#include <string>

// Keys as the keyboard types them: into the form's window, which hands them on to its focused
// widget. The form must have been shown.
inline void PressKey(TForm* F, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QTest::keyClick(F->Widget()->windowHandle(), Key, Mods);
}

inline void TypeChars(TForm* F, const std::string& Chars) {
  for (char C : Chars)
    QTest::keyClick(F->Widget()->windowHandle(), C);
}

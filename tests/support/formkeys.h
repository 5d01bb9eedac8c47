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

// Each character as the key that types it: backspace (8), delete (127), the letters, digits and
// signs of a keyboard.
inline void TypeChars(TForm* F, const std::string& Chars) {
  for (char C : Chars) {
    const auto U = static_cast<unsigned char>(C);
    Qt::Key Key = static_cast<Qt::Key>(U);
    const QString Text = QChar(char16_t(U));
    if (U == 8)
      Key = Qt::Key_Backspace;
    else if (U == 127)
      Key = Qt::Key_Delete;
    else if (U >= 'a' && U <= 'z')
      Key = static_cast<Qt::Key>(Qt::Key_A + (U - 'a'));
    QTest::sendKeyEvent(QTest::Click, F->Widget()->windowHandle(), Key, Text, Qt::NoModifier);
  }
}

#pragma once

#include "formkeys.h"
#include "numerot.h"

#include <QTimer>
#include <functional>

// Answers the keypad as a user would: Steps runs inside its modal loop once it is up, and must
// close it (Enter, Escape, a click on OK or Cancel). Deleting the timer it gives calls it off.
inline QTimer* WhenKeypadShows(std::function<void(TFormNumerot*)> Steps) {
  auto* Poll = new QTimer;
  Poll->setInterval(1);
  QObject::connect(Poll, &QTimer::timeout, [Poll, Steps] {
    if (!FormNumerot || !FormNumerot->Widget()->isVisible())
      return;
    Poll->stop();
    Poll->deleteLater();
    Steps(FormNumerot);
  });
  Poll->start();
  return Poll;
}

// Types Keys on the keypad's keyboard and then confirms with Enter or cancels with Escape.
inline void AnswerKeypad(const std::string& Keys, bool Confirm = true) {
  WhenKeypadShows([Keys, Confirm](TFormNumerot* F) {
    TypeChars(F, Keys);
    PressKey(F, Confirm ? Qt::Key_Return : Qt::Key_Escape);
    if (F->ModalResult() == mrNone) // Enter did nothing: OK is hidden
      PressKey(F, Qt::Key_Escape);
  });
}

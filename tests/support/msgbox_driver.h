/*
 * Polls every 5 ms for the active modal message box; once Ticks reaches 3, runs Check and clicks
 * each button labelled ButtonText, then the timer deletes itself. Ticks is held by reference, so
 * it must outlive the polling.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Once Ticks has reached 3, checks the open message box and presses its button ButtonText.
inline void AnswerNextBoxAfterTicks(const QString& ButtonText, const int& Ticks,
                                    std::function<void(QMessageBox*)> Check = {}) {
  auto* Poll = new QTimer;
  Poll->setInterval(5);
  QObject::connect(Poll, &QTimer::timeout, [Poll, ButtonText, &Ticks, Check] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Ticks < 3 || !Box)
      return;
    Poll->stop();
    Poll->deleteLater();
    if (Check)
      Check(Box);
    for (QAbstractButton* B : Box->buttons())
      if (B->text() == ButtonText)
        B->click();
  });
  Poll->start();
}

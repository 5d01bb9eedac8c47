/*
 * Polls every 5 ms for an active modal message box, once the caller's counter Ticks has reached 3,
 * then runs Check on it and clicks its button whose text matches.
 */
#include "platform_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

void AnswerNextBoxAfterTicks(const QString& ButtonText, const int& Ticks,
                             std::function<void(QMessageBox*)> Check) {
  auto* Poll = new QTimer;
  Poll->setInterval(5);
  // Ticks is captured by reference, so the caller's counter must outlive the timer.
  QObject::connect(Poll, &QTimer::timeout, [Poll, ButtonText, &Ticks, Check] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Ticks < 3 || !Box)
      return;
    if (Check)
      Check(Box);
    for (QAbstractButton* B : Box->buttons())
      if (B->text() == ButtonText)
        B->click();
    // deleteLater frees the timer only after this slot returns.
    Poll->deleteLater();
    Poll->stop();
  });
  Poll->start();
}

#include "formwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

// The character a key press types, as the framework passes it to OnKeyPress; 0 for none.
char CharOf(const QKeyEvent& K) {
  switch (K.key()) {
  case Qt::Key_Backspace:
    return 8;
  case Qt::Key_Delete:
    return 127;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 13;
  case Qt::Key_Escape:
    return 27;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return 0;
  default:
    break;
  }
  const QString T = K.text();
  if (T.size() != 1)
    return 0;
  const char16_t U = T.at(0).unicode();
  return U >= 32 && U <= 0xFF && U != 127 ? static_cast<char>(U) : 0;
}

} // namespace

TFormWidget::TFormWidget() {
  if (qApp)
    qApp->installEventFilter(this);
}

bool TFormWidget::eventFilter(QObject* Receiver, QEvent* E) {
  auto* F = dynamic_cast<TFormWindowHost*>(Control);
  if (!F)
    return false;
  // Keyboard input reaches the window once, before Qt hands it to the focused widget and on to
  // its parents; that is where the form sees it.
  if (E->type() == QEvent::KeyPress && windowHandle() &&
      Receiver == static_cast<QObject*>(windowHandle())) {
    const auto* K = static_cast<QKeyEvent*>(E);
    // A key whose handling failed goes no further: a widget must not act on it a second time.
    bool Consumed = true;
    SafeDispatch(Control, [&] { Consumed = F->HandleKey(K->key(), K->modifiers(), CharOf(*K)); });
    return Consumed;
  }
  // Hints show only where the form allows them.
  if (E->type() == QEvent::ToolTip) {
    auto* W = qobject_cast<QWidget*>(Receiver);
    return W && W->window() == this && !F->ShowHint();
  }
  return false;
}

void TFormWidget::closeEvent(QCloseEvent* E) {
  E->ignore();
  if (auto* F = dynamic_cast<TFormWindowHost*>(Control))
    SafeDispatch(Control, [F] { F->Close(); });
}

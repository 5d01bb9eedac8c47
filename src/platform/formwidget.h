#pragma once

#include "controlwidget.h"

// The window of a form. Every key press typed into it reaches the form first, before any of its
// widgets: the form takes its dialog keys and previews the characters. It also shows hints only
// where the form allows them, and turns the close box into the form's Close.
class TFormWidget : public TControlWidget<QWidget> {
public:
  TFormWidget();

protected:
  bool eventFilter(QObject* Receiver, QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
};

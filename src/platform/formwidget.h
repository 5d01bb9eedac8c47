#pragma once

#include "controlwidget.h"

// What the window of a form needs of its form.
class TFormWindowHost {
public:
  // Every key typed into the window, before any of its widgets sees it; true when consumed.
  virtual bool HandleKey(int QtKey, Qt::KeyboardModifiers Mods, char Key) = 0;
  virtual bool ShowHint() const = 0;
  virtual void Close() = 0;

protected:
  ~TFormWindowHost() = default;
};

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

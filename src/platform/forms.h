#pragma once

#include "controls.h"
#include "formwidget.h"

#include <QEventLoop>
#include <QPointer>

class TButton;

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// What closing a form that is neither modal nor the main form does: nothing, hide it, or free it
// (once the event loop gets to it).
enum TCloseAction { caNone, caHide, caFree };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

enum TPosition { poDesigned, poScreenCenter };

// The smallest client area a window keeps, whatever it is given: the window system does not map
// an empty window, and one that cannot be seen cannot be closed either.
constexpr int MinFormWidth = 120;
constexpr int MinFormHeight = 20;

class TForm;

// What a form needs of the application that runs it, which registers itself.
class TFormHost {
public:
  virtual bool IsMainForm(const TForm* Form) const = 0;
  virtual TForm* MainForm() const = 0;
  // Ends the event loop the application runs.
  virtual void Terminate() = 0;
  // The form is going.
  virtual void ForgetForm(TForm* Form) = 0;

protected:
  ~TFormHost() = default;
};

void SetFormHost(TFormHost* Host);

class TForm : public TWinControl, public TModalHost, public TFormWindowHost {
public:
  explicit TForm(TComponent* AOwner);

  // Shows the form; OnShow runs first, then the window appears and ActiveControl gets focus.
  void SetVisible(bool Value) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // Keeps the window's inside size within the work area of the screen it opens on, and moves a
  // window that lies wholly off every work area onto the nearest part of that one, as the
  // window system of the framework does; it also runs before every show.
  void KeepOnScreen();

  // Raises the shown form above the others, restoring it if minimized, and makes it the active
  // window.
  void BringToFront();

  // Shows the form modally until ModalResult becomes non-zero; returns it. Timers go on ticking.
  // The form is a dialog of Owner's window, which the desktop keeps it above (none: a window of
  // its own); the form's position stays its own.
  int ShowModal(const TForm* Owner = nullptr);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) override;
  // A modal form closes with mrCancel, the main form ends the application, any other does what
  // OnClose says (by default it hides).
  void Close() override;
  // Frees the form once the event loop gets to it, unless its owner has freed it first.
  void Release();
  // Closes the form once the event loop gets to it.
  void PostClose();

  TControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TControl* Value);

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  bool ShowHint() const override { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TKeyPressEvent OnKeyPress;

  // Runs OnCreate, once the whole object is built; an error there is shown, not raised.
  void AfterConstruction();

  // Called by the form's window with every key typed into it, before any of its widgets sees
  // the key; true when consumed.
  bool HandleKey(int QtKey, Qt::KeyboardModifiers Mods, char Key) override;

  void ControlDestroying(TControl* C) override;

  // The window that a box or dialog this form asks for belongs to: the form's own while it is
  // shown, else the window it was last shown over while that is shown, else none.
  QWidget* DialogParent() const;

protected:
  void BeforeDestruction() override;
  void TextChanged() override;

private:
  TButton* FindDialogButton(bool Cancel) const;
  bool CanTakeKey(TButton* B) const;
  // Runs an event handler: its error is shown at once, or after the fact while the form goes.
  void RunEvent(const TNotifyEvent& Event);
  int FModalResult = mrNone;
  QEventLoop* FModalLoop = nullptr;
  TControl* FActiveControl = nullptr;
  TPosition FPosition = poDesigned;
  bool FShowHint = false;
  bool FKeyPreview = false;
  QPointer<QWidget> FShownOver;
};

TForm* GetParentForm(const TControl* Control);

// The window that a box or dialog asked for by Source belongs to: the DialogParent of the form
// Source is on (a control) or belongs to (a timer, a menu, a dialog component); none without one.
// Never a guess from the active window, which is none just after a file dialog closed.
QWidget* DialogParentOf(const TComponent* Source);

// Creates a form and then runs its OnCreate, as the framework does after construction.
template <class T> T* CreateFormObject(TComponent* Owner) {
  T* F = new T(Owner);
  F->AfterConstruction();
  return F;
}

#pragma once

#include "controls.h"
#include "stdctrls.h"

#include <QEventLoop>

class TForm;
class TButton;

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

enum TPosition { poDesigned, poScreenCenter };

class TForm : public TWinControl {
  DECLARE_CLASS_INFO()
public:
  explicit TForm(TComponent* AOwner);

  // Shows the form; OnShow runs first, then the window appears and ActiveControl gets focus.
  void SetVisible(bool Value) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // Shows the form modally until ModalResult becomes non-zero; returns it. Timers go on ticking.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value);
  // A modal form closes with mrCancel, the main form ends the application, any other hides.
  void Close();
  // Closes the form once the event loop gets to it.
  void PostClose();

  TControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TControl* Value);

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TKeyPressEvent OnKeyPress;

  // Runs OnCreate, once the whole object is built; an error there is shown, not raised.
  void AfterConstruction();

  // Called by the form's window with the character of a key press; true when consumed.
  bool HandleKey(int QtKey, Qt::KeyboardModifiers Mods, char Key);

  void ControlDestroying(TControl* C) override;

protected:
  void BeforeDestruction() override;
  void TextChanged() override;

private:
  TButton* FindDialogButton(bool Cancel) const;
  int FModalResult = mrNone;
  QEventLoop* FModalLoop = nullptr;
  TControl* FActiveControl = nullptr;
  TPosition FPosition = poDesigned;
  bool FShowHint = false;
  bool FKeyPreview = false;
};

TForm* GetParentForm(const TControl* Control);

// Creates a form and then runs its OnCreate, as the framework does after construction.
template <class T> T* CreateFormObject(TComponent* Owner) {
  T* F = new T(Owner);
  F->AfterConstruction();
  return F;
}

// Builds a form from its layout code. While it lives, the form and every component added
// are csLoading; each is named before its properties are applied. Finish() then calls Loaded
// on the form and on each component in layout order.
class TFormLoader {
public:
  TFormLoader(TForm* Root, const std::string& Name);
  TFormLoader(const TFormLoader&) = delete;
  TFormLoader& operator=(const TFormLoader&) = delete;

  template <class T> T* Add(const std::string& Name, TWinControl* Parent = nullptr) {
    T* C = new T(FRoot);
    Register(C, Name, Parent);
    return C;
  }
  void Finish();

private:
  void Register(TComponent* C, const std::string& Name, TWinControl* Parent);
  TForm* FRoot;
  std::vector<TComponent*> FLoading;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn : unsigned { mbOK = 1, mbCancel = 2 };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

class TApplication : public TComponent {
  DECLARE_CLASS_INFO()
public:
  TApplication();
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T> void CreateForm(T*& Reference) {
    T* F = CreateFormObject<T>(this);
    Reference = F;
    if (!FMainForm)
      FMainForm = F;
  }
  // Shows the main form and handles events until the main form closes.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  TForm* MainForm() const { return FMainForm; }
  void ForgetForm(TForm* Form);

  std::string Title;

  // The standard error box: the message, an OK button, the error icon, Title as caption.
  void ShowException(const std::string& Message);
  // For destructors: the box comes after the fact, once the event loop or the shut-down
  // gets to it.
  void ShowExceptionLater(const std::string& Message);
  int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons);

  // Tests replace the boxes with recorders.
  std::function<void(const std::string& Message)> ErrorBoxHook;
  std::function<int(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons)>
      MessageDlgHook;

  void ShowPendingErrors();

private:
  TForm* FMainForm = nullptr;
  QEventLoop* FRunLoop = nullptr;
  bool FTerminated = false;
  std::vector<std::string> FPendingErrors;
};

extern TApplication* Application;

// The warning dialog: caption "Warning", the warning icon, OK and Cancel. Returns mrOk or
// mrCancel.
int MessageDlg(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, int HelpCtx);

// Reports an error where raising it is no option (a destructor): through the application's
// error box after the fact, or on stderr when there is no application.
void ReportErrorLater(const std::string& Message) noexcept;

class TScreen {
public:
  // The primary display's size in pixels, unless tests set one.
  int Width() const;
  int Height() const;
  void SetSize(int AWidth, int AHeight);
  void ResetSize();

private:
  int FWidth = 0;
  int FHeight = 0;
};

extern TScreen* Screen;

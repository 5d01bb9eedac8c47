#pragma once

#include "classes.h"
#include "dispatch.h"
#include "graphics.h"

#include <QPointer>
#include <QWidget>

class TControl;
class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
using TShiftState = unsigned;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// What a button with a modal result needs of the window it sits in: somewhere to hand the result.
class TModalHost {
public:
  virtual void SetModalResult(int Value) = 0;

protected:
  ~TModalHost() = default;
};

// The link from a widget back to its control; cleared when the control goes first.
struct TWidgetLink {
  virtual ~TWidgetLink() = default;
  TControl* Control = nullptr;
};

// A control is a component with a Qt widget. The control owns its widget; the Qt parent of
// the widget is the widget of the control's Parent, which is a different relation from Owner.
class TControl : public TComponent {
  DECLARE_CLASS_INFO()
public:
  TControl(TComponent* AOwner, QWidget* Widget);
  ~TControl() override;

  QWidget* Widget() const { return FWidget; }
  // The control whose widget W is, or null for any other widget.
  static TControl* OfWidget(const QWidget* W);

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  // The control's own text: a caption for most controls, the contents of an edit.
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  const std::string& Caption() const { return FText; }
  void SetCaption(const std::string& Value) { SetText(Value); }

  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);

  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);

  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  // What assistive technology calls the control; empty for its caption.
  std::string AccessibleName() const;
  void SetAccessibleName(const std::string& Value);
  // What assistive technology says of the control beyond its name; empty for its hint.
  void SetAccessibleDescription(const std::string& Value);
  // The text the control shows, as assistive technology reads it: its value, and all the text
  // of it, which a screen reader reviews (a button's shows its caption too).
  virtual std::string AccessibleValue() const { return Text(); }
  virtual std::string AccessibleText() const { return AccessibleValue(); }
  // The caption assistive technology names the control by when it has no AccessibleName; a
  // control made of parts gives the one it shows.
  virtual std::string AccessibleCaption() const { return Caption(); }
  // A control made of parts that assistive technology sees as one item: its parts are neither
  // shown to it nor announced, but those AccessiblePart keeps (a caption, say).
  virtual bool AccessibleAsOne() const { return false; }
  virtual bool AccessiblePart(const TControl* /*Part*/) const { return !AccessibleAsOne(); }
  // Shown to assistive technology as a label, named by its caption: the caption of a control
  // made of parts, which a screen reader reads beside its value and names it by.
  bool AccessibleLabel() const { return FAccessibleLabel; }
  void SetAccessibleLabel(bool Value) { FAccessibleLabel = Value; }
  // Where the text assistive technology reads shows, in the control's own coordinates.
  virtual QRect AccessibleTextRect() const;

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }

  void SetName(const std::string& NewName) override;

  // A property, not a field: a control made of parts routes their clicks when it is set.
  virtual const TNotifyEvent& OnClick() const { return FOnClick; }
  virtual void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
  TMouseEvent OnMouseDown;
  // Runs OnClick with the control as Sender.
  virtual void Click();
  // What the mouse does to the control, done from the keyboard or by assistive technology: its
  // click; for a control that answers a press of the mouse instead, a left press.
  virtual bool CanActivate() const { return bool(OnClick()) || bool(OnMouseDown); }
  virtual void Activate();

  // The control takes the focus from the keyboard (Tab) and shows that it has it; the space
  // bar and Enter then activate it.
  bool TabStop() const;
  virtual void SetTabStop(bool Value);
  // Whether the control, when it has the focus, acts on the key itself (Qt::Key_Space,
  // Qt::Key_Return), so that its form leaves the key to it.
  virtual bool ActsOnKey(int /*QtKey*/) const { return false; }
  // Puts the widgets of the control that can take the focus next in the window's Tab order,
  // after Previous, which becomes the last of them.
  virtual void AddToTabOrder(QWidget*& Previous);

  // Called by the widget.
  virtual void WidgetResized() {}
  void WidgetMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, QPoint Pos);
  // Moves the widget; a new size lays out the children at once, shown or not.
  void PlaceWidget(int ALeft, int ATop, int AWidth, int AHeight);
  // Called when the colour in effect may have changed.
  virtual void ColorChanged();
  // Called by the widget when it takes or loses the focus.
  virtual void FocusChanged() {}
  void Repaint();

protected:
  // Pushes the text to the widget.
  virtual void TextChanged() {}
  // Tells assistive technology, when any listens, that AccessibleText changed; it reads the
  // text afresh each time it asks anyway.
  void AccessibleValueChanged();
  virtual void FontChanged() {}
  // Pushes the colour in effect to the widget; by default as its filled background.
  virtual void ApplyColor();
  TColor FColor = clBtnFace;

private:
  QPointer<QWidget> FWidget;
  TWinControl* FParent = nullptr;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FText;
  std::string FHint;
  bool FParentColor = false;
  TFont FFont;
  TCursor FCursor = crDefault;
  TNotifyEvent FOnClick;
  int FTabOrder = -1;
  bool FAccessibleLabel = false;
  // The text assistive technology was last told of, to say what a change replaced.
  std::string FAnnounced;
};

// A control that holds other controls and lays out the aligned ones.
class TWinControl : public TControl {
public:
  using TControl::TControl;
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }

  // Places the aligned children: top, bottom, left, right, then client, each group in order of
  // position, inside ClientRect.
  // Trigger, the control whose change asks for it, goes first among equal positions.
  virtual void Realign(TControl* Trigger = nullptr);
  // The area that aligned children share, in widget coordinates.
  virtual QRect ClientRect() const;
  void WidgetResized() override { Realign(); }
  void ColorChanged() override;

  // Told by every descendant control that is being destroyed.
  virtual void ControlDestroying(TControl*) {}

  // Chains the focus order of this control's children by TabOrder, depth first.
  void ApplyTabOrder(QWidget*& Previous);

private:
  friend class TControl;
  void InsertControl(TControl* C);
  void RemoveControl(TControl* C);
  std::vector<TControl*> FControls;
};

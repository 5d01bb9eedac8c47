#include "accessible.h"

#include "comctrls.h"
#include "extctrls.h"
#include "forms.h"
#include "qtstr.h"
#include "spin.h"
#include "stdctrls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

namespace {

// A caption as it reads: "&&" is an ampersand, a single '&' marks the next letter.
QString WithoutMnemonic(const std::string& Caption) {
  std::string S;
  for (size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&' && I + 1 < Caption.size())
      ++I;
    else if (Caption[I] == '&')
      continue;
    S += Caption[I];
  }
  return ToQString(S);
}

// What a control is to assistive technology. It is worked out each time it is asked, from the
// control as it is then: Qt asks for the first time while a widget is still being made.
enum class TKind { Unknown, Window, Dialog, Container, ToolBar, Value, Button, Radio, Label };

TKind KindOf(const TControl* C) {
  if (!C)
    return TKind::Unknown;
  if (const auto* F = dynamic_cast<const TForm*>(C))
    return F->Widget()->isModal() ? TKind::Dialog : TKind::Window;
  if (C->AccessibleLabel())
    return TKind::Label;
  if (dynamic_cast<const TRadioButton*>(C))
    return TKind::Radio;
  if (dynamic_cast<const TToolBar*>(C))
    return TKind::ToolBar;
  if (dynamic_cast<const TSpinButton*>(C))
    return TKind::Container;
  if (const auto* P = dynamic_cast<const TPanel*>(C)) {
    // A panel that takes the focus and acts on a click is a button (the Multiplier opens the
    // keypad); one that holds other controls is their container; one that shows a text (a
    // display panel, made of parts, is one) is a value.
    if (C->TabStop() && C->CanActivate())
      return TKind::Button;
    if (!C->AccessibleAsOne() && C->Caption().empty())
      for (int I = 0; I < P->ControlCount(); ++I)
        if (P->Controls(I)->Visible())
          return TKind::Container;
    return TKind::Value;
  }
  if (dynamic_cast<const TLabel*>(C))
    return C->CanActivate() ? TKind::Button : TKind::Value;
  return TKind::Unknown;
}

// The framework's own controls: windows, containers, the values they show (read-only text
// with the Text interface, which is what a screen reader reads), and the panels and labels that
// act on a click (with a Press action).
class TControlAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TControlAccessible(QWidget* W) : QAccessibleWidget(W) {}

  const TControl* Control() const { return TControl::OfWidget(widget()); }
  TKind Kind() const { return KindOf(Control()); }

  QAccessible::Role role() const override {
    switch (Kind()) {
    case TKind::Window:
      return QAccessible::Window;
    case TKind::Dialog:
      return QAccessible::Dialog;
    case TKind::Container:
      return QAccessible::Pane;
    case TKind::ToolBar:
      return QAccessible::ToolBar;
    case TKind::Value:
      return QAccessible::EditableText;
    case TKind::Button:
      return QAccessible::Button;
    case TKind::Radio:
      return QAccessible::RadioButton;
    case TKind::Label:
      return QAccessible::StaticText;
    case TKind::Unknown:
      break;
    }
    return QAccessibleWidget::role();
  }

  QString text(QAccessible::Text T) const override {
    const TControl* C = Control();
    if (C && T == QAccessible::Value)
      return ToQString(C->AccessibleValue());
    if (C && T == QAccessible::Name) {
      if (!widget()->accessibleName().isEmpty())
        return widget()->accessibleName();
      // The label part of a button made of parts says what the button shows.
      const TControl* Whole = C->Parent();
      if (Kind() == TKind::Label && Whole && KindOf(Whole) == TKind::Button)
        return ToQString(Whole->AccessibleText());
      // A container says nothing of its own; a window goes by its caption.
      return Kind() == TKind::Container ? QString() : WithoutMnemonic(C->AccessibleCaption());
    }
    return QAccessibleWidget::text(T);
  }

  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    switch (Kind()) {
    case TKind::Value:
      S.readOnly = true;
      break;
    case TKind::Radio:
      S.checkable = true;
      S.checked = static_cast<const QRadioButton*>(widget())->isChecked();
      break;
    case TKind::Dialog:
      S.modal = true;
      break;
    default:
      break;
    }
    return S;
  }

  // The parts of a control seen as one stay out of sight, but those it keeps: its caption.
  std::vector<QAccessibleInterface*> Parts() const {
    std::vector<QAccessibleInterface*> Out;
    const TControl* C = Control();
    for (int I = 0; I < QAccessibleWidget::childCount(); ++I) {
      QAccessibleInterface* Child = QAccessibleWidget::child(I);
      const TControl* Part = Child && Child->object() && Child->object()->isWidgetType()
                                 ? TControl::OfWidget(static_cast<QWidget*>(Child->object()))
                                 : nullptr;
      if (!C || !Part || C->AccessiblePart(Part))
        Out.push_back(Child);
    }
    return Out;
  }
  int childCount() const override { return int(Parts().size()); }
  QAccessibleInterface* child(int Index) const override {
    const auto P = Parts();
    return Index >= 0 && Index < int(P.size()) ? P[std::size_t(Index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* Child) const override {
    const auto P = Parts();
    const auto Found = std::find(P.begin(), P.end(), Child);
    return Found == P.end() ? -1 : int(Found - P.begin());
  }
  QAccessibleInterface* childAt(int X, int Y) const override {
    for (QAccessibleInterface* P : Parts())
      if (P->rect().contains(X, Y))
        return P;
    return nullptr;
  }

  // A button made of parts is labelled by the labels among them, left to right: a screen reader
  // speaks the first with its name (the Multiplier's caption and value).
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
  relations(QAccessible::Relation Match) const override {
    auto Out = QAccessibleWidget::relations(Match);
    if (!(Match & QAccessible::Label) || Kind() != TKind::Button)
      return Out;
    std::vector<QAccessibleInterface*> Labels;
    for (QAccessibleInterface* P : Parts())
      if (P->role() == QAccessible::StaticText)
        Labels.push_back(P);
    std::stable_sort(Labels.begin(), Labels.end(),
                     [](auto* A, auto* B) { return A->rect().left() < B->rect().left(); });
    for (QAccessibleInterface* L : Labels)
      Out.append({L, QAccessible::Label});
    return Out;
  }

  void* interface_cast(QAccessible::InterfaceType T) override {
    if (T == QAccessible::TextInterface && (Kind() == TKind::Value || Kind() == TKind::Button))
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(T);
  }

  // Press does what a click does. It returns at once and the press follows, as Qt's own buttons
  // do it: the click may open a modal window, which must not hold up the caller.
  QStringList actionNames() const override {
    QStringList Names = QAccessibleWidget::actionNames();
    const TControl* C = Control();
    if (C && C->CanActivate() && C->Enabled())
      Names.prepend(pressAction());
    return Names;
  }
  void doAction(const QString& Name) override {
    if (Name != pressAction()) {
      QAccessibleWidget::doAction(Name);
      return;
    }
    QPointer<QWidget> W = widget();
    QTimer::singleShot(0, W, [W] {
      if (TControl* C = W ? TControl::OfWidget(W) : nullptr)
        SafeDispatch(C, [C] { C->Activate(); });
    });
  }
  QStringList keyBindingsForAction(const QString& Name) const override {
    return Name == pressAction() ? QStringList() : QAccessibleWidget::keyBindingsForAction(Name);
  }

  // The text a value or a button shows, read-only: no caret, no selection.
  QString Shown() const { return Control() ? ToQString(Control()->AccessibleText()) : QString(); }
  QString text(int Start, int End) const override {
    const QString S = Shown();
    Start = std::clamp(Start, 0, int(S.size()));
    End = End < 0 ? int(S.size()) : std::clamp(End, Start, int(S.size()));
    return S.mid(Start, End - Start);
  }
  int characterCount() const override { return int(Shown().size()); }
  void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override {
    const TControl* C = Control();
    if (!C)
      return rect();
    const QRect R = C->AccessibleTextRect();
    return QRect(widget()->mapToGlobal(R.topLeft()), R.size());
  }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int Offset, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    (void)Offset;
    return QString();
  }
};

// The framework's edit: its text in one run of attributes, and, where it is read-only (a display
// whose selection only shows what the next key replaces), no selection.
class TEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
  explicit TEditAccessible(QWidget* W) : QAccessibleWidget(W, QAccessible::EditableText) {}

  QLineEdit* Line() const { return static_cast<QLineEdit*>(widget()); }
  const TEdit* Edit() const { return dynamic_cast<const TEdit*>(TControl::OfWidget(widget())); }

  void* interface_cast(QAccessible::InterfaceType T) override {
    if (T == QAccessible::TextInterface)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(T);
  }
  QString text(QAccessible::Text T) const override {
    return T == QAccessible::Value ? Line()->text() : QAccessibleWidget::text(T);
  }
  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.editable = !Line()->isReadOnly();
    S.readOnly = Line()->isReadOnly();
    S.selectableText = true;
    return S;
  }

  QString text(int Start, int End) const override {
    const QString S = Line()->text();
    Start = std::clamp(Start, 0, int(S.size()));
    End = End < 0 ? int(S.size()) : std::clamp(End, Start, int(S.size()));
    return S.mid(Start, End - Start);
  }
  int characterCount() const override { return int(Line()->text().size()); }
  int selectionCount() const override {
    return !Line()->isReadOnly() && Line()->hasSelectedText() ? 1 : 0;
  }
  void selection(int Index, int* Start, int* End) const override {
    *Start = *End = 0;
    if (Index == 0 && selectionCount() == 1) {
      *Start = Line()->selectionStart();
      *End = *Start + int(Line()->selectedText().size());
    }
  }
  void addSelection(int Start, int End) override { setSelection(0, Start, End); }
  void removeSelection(int) override {
    if (!Line()->isReadOnly())
      Line()->deselect();
  }
  void setSelection(int, int Start, int End) override {
    if (!Line()->isReadOnly())
      Line()->setSelection(Start, End - Start);
  }
  int cursorPosition() const override { return Line()->cursorPosition(); }
  void setCursorPosition(int Position) override { Line()->setCursorPosition(Position); }
  QRect characterRect(int Offset) const override {
    const TEdit* E = Edit();
    if (!E || Offset < 0 || Offset >= characterCount())
      return QRect();
    const QRect R = E->CharacterRect(Offset);
    return QRect(Line()->mapToGlobal(R.topLeft()), R.size());
  }
  int offsetAtPoint(const QPoint& Point) const override {
    for (int I = 0; I < characterCount(); ++I)
      if (characterRect(I).contains(Point))
        return I;
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  // The text has no attributes: one run covers it all.
  QString attributes(int, int* Start, int* End) const override {
    *Start = 0;
    *End = characterCount();
    return QString();
  }
};

// Qt's own interfaces serve the controls that are Qt's own at heart: push buttons, check boxes,
// group boxes and lists (a table with its headers and cells).
bool QtServesIt(const QWidget* W) {
  return qobject_cast<const QPushButton*>(W) || qobject_cast<const QCheckBox*>(W) ||
         qobject_cast<const QGroupBox*>(W) || qobject_cast<const QAbstractItemView*>(W);
}

} // namespace

QAccessibleInterface* ControlAccessible(const QString&, QObject* Object) {
  auto* W = qobject_cast<QWidget*>(Object);
  if (!W || !dynamic_cast<TWidgetLink*>(W) || QtServesIt(W))
    return nullptr;
  if (qobject_cast<QLineEdit*>(W))
    return new TEditAccessible(W);
  return new TControlAccessible(W);
}

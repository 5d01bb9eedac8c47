/*
 * TMenuItem wraps a QAction whose triggered signal runs Click, and so OnClick, through
 * SafeDispatch; the action is added to the widget of the owning form so that its window-wide
 * shortcut fires even while no menu is open. TPopupMenu makes each item with itself as owner and
 * keeps the items in order. Every Popup builds a new QMenu from the items' actions. AttachTo turns
 * a control's context-menu requests into a Popup at the matching screen point.
 */
#include "menus.h"

#include "qtstr.h"

#include <QAction>
#include <QMenu>

namespace {

// The widget of the form that owns Component, if any: where its shortcuts apply.
QWidget* FormWidgetOf(const TComponent* Component) {
  // Walks up the owner chain and stops at the first control whose widget is a top-level window;
  // with no such control the shortcut is added to no widget.
  for (const TComponent* C = Component; C; C = C->Owner())
    if (const auto* Control = dynamic_cast<const TControl*>(C))
      if (Control->Widget() && Control->Widget()->isWindow())
        return Control->Widget();
  return nullptr;
}

} // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FAction(new QAction) {
  FAction->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(FAction, &QAction::triggered,
                   [this] { SafeDispatch(this, [this] { Click(); }); });
  // The shortcut works in the window of the form that owns the menu, whether the menu shows.
  if (QWidget* Form = FormWidgetOf(AOwner))
    Form->addAction(FAction);
}

TMenuItem::~TMenuItem() {
  // A QPointer turns null once its QAction is destroyed elsewhere, so deleting data() then deletes
  // nothing.
  delete FAction.data();
}

void TMenuItem::SetCaption(const std::string& Value) {
  FCaption = Value;
  FAction->setText(ToQString(Value));
}

void TMenuItem::SetShortCut(const std::string& Value) {
  FShortCut = Value;
  FAction->setShortcut(QKeySequence(ToQString(Value)));
}

void TMenuItem::Click() {
  if (OnClick)
    OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

TPopupMenu::~TPopupMenu() {
  delete FMenu.data();
}

TMenuItem* TPopupMenu::Add(const std::string& Caption, const std::string& ShortCut,
                           TNotifyEvent OnClick) {
  auto* Item = new TMenuItem(this);
  Item->SetCaption(Caption);
  Item->SetShortCut(ShortCut);
  Item->OnClick = std::move(OnClick);
  FItems.push_back(Item);
  return Item;
}

void TPopupMenu::Popup(int X, int Y) {
  // The earlier menu may still be open; the QPointer is null if WA_DeleteOnClose already destroyed
  // it. The items' actions are shared by each new menu.
  delete FMenu.data();
  FMenu = new QMenu;
  FMenu->setAttribute(Qt::WA_DeleteOnClose);
  for (TMenuItem* Item : FItems)
    FMenu->addAction(Item->Action());
  FMenu->popup(QPoint(X, Y));
}

void TPopupMenu::AttachTo(TControl* Control) {
  QWidget* W = Control->Widget();
  W->setContextMenuPolicy(Qt::CustomContextMenu);
  // FContext serves as the connection's context, so the connection ends when the menu is
  // destroyed; At is in W's coordinates and is mapped to the screen.
  QObject::connect(W, &QWidget::customContextMenuRequested, &FContext, [this, W](const QPoint& At) {
    const QPoint Global = W->mapToGlobal(At);
    SafeDispatch(this, [&] { Popup(Global.x(), Global.y()); });
  });
}

#pragma once

#include "controls.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

// One command of a popup menu: its caption (an '&' marks the letter), its shortcut in the form
// the keyboard names it ("Ctrl+T"), and what it does.
class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& ShortCut() const { return FShortCut; }
  void SetShortCut(const std::string& Value);
  TNotifyEvent OnClick;
  void Click();

  QAction* Action() const { return FAction; }

private:
  std::string FCaption;
  std::string FShortCut;
  QPointer<QAction> FAction;
};

// A menu that opens where a control it is given to is clicked with the right mouse button (or
// the keyboard's menu key, where the control has the focus). Its items' shortcuts work wherever
// the focus is in the window of the form that owns the menu.
class TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Adds an item the menu owns.
  TMenuItem* Add(const std::string& Caption, const std::string& ShortCut, TNotifyEvent OnClick);
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

  // Opens the menu at a point of the screen.
  void Popup(int X, int Y);
  // The menu of Qt's that shows the items, while one is open; for tests.
  QMenu* Menu() const { return FMenu; }

  // Gives the menu to Control: its context menu requests open it.
  void AttachTo(TControl* Control);

private:
  std::vector<TMenuItem*> FItems;
  QPointer<QMenu> FMenu;
  // The connections to the controls go with the menu.
  QObject FContext;
};

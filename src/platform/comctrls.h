#pragma once

#include "controls.h"

#include <functional>
#include <string>
#include <vector>

class QTableView;

enum TToolButtonStyle { tbsButton, tbsSeparator };

// A tool bar's own button. The program places only separators: a blank gap of the separator's
// own width. A button takes the bar's button width.
class TToolButton : public TControl {
public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);

private:
  TToolButtonStyle FStyle = tbsButton;
};

// Lines its visible controls up from the left in the order they were placed on it. Other
// controls keep their own size; tool buttons take the bar's button height.
class TToolBar : public TWinControl {
public:
  explicit TToolBar(TComponent* AOwner);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  void Realign(TControl* Trigger = nullptr) override;

private:
  int FButtonHeight = 22;
  int FButtonWidth = 23;
};

// A list of rows in columns (the framework's list view in its report style), whose rows the
// program gives when they are shown (its "owner data"): ItemCount rows, each cell asked of
// OnData. The columns' captions are the table's headers, which a screen reader reads with the
// cells; the arrow keys move from row to row and Tab leaves the list. Read-only.
class TListView : public TWinControl {
public:
  explicit TListView(TComponent* AOwner);

  void AddColumn(const std::string& Caption, int Width, TAlignment Alignment = taLeftJustify);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  int ItemCount() const { return FCount; }
  // Every row may have changed (a log emptied, say).
  void SetItemCount(int Count);
  // Count new rows before the first and Dropped fewer at the end: the row a reader stands on
  // stays under the reader.
  void InsertAtTop(int Count, int Dropped = 0);
  // The shown rows' texts may have changed.
  void Refresh();
  // The row that has the focus, or -1.
  int ItemIndex() const;

  std::function<std::string(int Row, int Column)> OnData;

  QTableView* View() const;

private:
  struct TColumn {
    std::string Caption;
    TAlignment Alignment;
  };
  class TModel;
  friend class TModel;
  std::vector<TColumn> FColumns;
  int FCount = 0;
  TModel* FModel;
};

/*
 * Provides a tool bar that lays out its visible controls in one row, and a list view that shows a
 * virtual table. The table's rows are not stored: TModel asks the OnData callback for each cell's
 * text when the view needs it. The row count lives in the list's FCount, and TModel changes it
 * only between Qt's begin and end notifications so the view stays in step. Columns are kept in
 * FColumns, which gives each column its caption and alignment.
 */
#include "comctrls.h"

#include "controlwidget.h"
#include "qtstr.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner, new TControlWidget<QWidget>) {
  // The default size is 23 by 22 pixels, until the owning bar's Realign sets the height and, for
  // tbsButton, the width.
  Widget()->resize(23, 22);
  SetParentColor(true);
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  // The style decides whether the bar's Realign applies ButtonWidth, so the parent lays out its
  // row again.
  FStyle = Value;
  if (Parent())
    Parent()->Realign(this);
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner, new TControlWidget<QWidget>) {
  Widget()->resize(150, 29);
  SetParentColor(true);
}

void TToolBar::SetButtonHeight(int Value) {
  FButtonHeight = Value;
  Realign();
}

void TToolBar::SetButtonWidth(int Value) {
  FButtonWidth = Value;
  Realign();
}

// The row starts 2 pixels below the bar's top edge, as the framework's flat bar has it.
void TToolBar::Realign(TControl*) {
  constexpr int RowTop = 2;
  // Each control goes right after the previous one: with a 23-pixel ButtonWidth, two tbsButton
  // buttons land at X 0 and 23. A control that is not a button keeps its own width and height.
  int X = 0;
  for (int I = 0; I < ControlCount(); ++I) {
    TControl* C = Controls(I);
    // Hidden controls and controls without a widget take up no space in the row.
    if (!C->Visible() || !C->Widget())
      continue;
    int W = C->Width(), H = C->Height();
    if (auto* B = dynamic_cast<TToolButton*>(C)) {
      H = FButtonHeight;
      if (B->Style() == tbsButton)
        W = FButtonWidth;
    }
    C->PlaceWidget(X, RowTop, W, H);
    X += W;
  }
}

class TListView::TModel : public QAbstractTableModel {
public:
  explicit TModel(TListView* List) : FList(List) {}
  int rowCount(const QModelIndex& Parent) const override {
    // A flat table: only the invisible root has children, and FCount rows of them.
    return Parent.isValid() ? 0 : FList->FCount;
  }
  int columnCount(const QModelIndex& Parent) const override {
    return Parent.isValid() ? 0 : FList->ColumnCount();
  }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Index.column() >= FList->ColumnCount())
      return QVariant();
    // The text is fetched from OnData at paint time for each cell; without OnData the cells stay
    // blank.
    if (Role == Qt::DisplayRole && FList->OnData)
      return ToQString(FList->OnData(Index.row(), Index.column()));
    if (Role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Align(FList->FColumns[std::size_t(Index.column())].Alignment));
    return QVariant();
  }
  QVariant headerData(int Section, Qt::Orientation O, int Role) const override {
    if (O != Qt::Horizontal || Section < 0 || Section >= FList->ColumnCount())
      return QVariant();
    if (Role == Qt::DisplayRole)
      return ToQString(FList->FColumns[std::size_t(Section)].Caption);
    if (Role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Align(FList->FColumns[std::size_t(Section)].Alignment));
    return QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  static Qt::Alignment Align(TAlignment A) {
    // Each TAlignment maps to a horizontal Qt flag, combined with vertical centring.
    return (A == taRightJustify ? Qt::AlignRight
            : A == taCenter     ? Qt::AlignHCenter
                                : Qt::AlignLeft) |
           Qt::AlignVCenter;
  }
  void Reset(int Count) {
    // A reset also drops the view's current index and selection.
    beginResetModel();
    FList->FCount = Count;
    endResetModel();
  }
  void Insert(int Count, int Dropped) {
    // Dropped rows go from the bottom before new ones are added at the top: with FCount 10, Count
    // 3 and Dropped 2, rows 8 and 9 are removed, rows 0 to 2 are inserted, and FCount ends at 11.
    if (Dropped > 0) {
      beginRemoveRows(QModelIndex(), FList->FCount - Dropped, FList->FCount - 1);
      FList->FCount -= Dropped;
      endRemoveRows();
    }
    if (Count > 0) {
      beginInsertRows(QModelIndex(), 0, Count - 1);
      FList->FCount += Count;
      endInsertRows();
    }
  }
  void Changed() {
    // On an empty table index(-1, ...) would be invalid, so nothing is signalled.
    if (FList->FCount > 0 && FList->ColumnCount() > 0)
      emit dataChanged(index(0, 0), index(FList->FCount - 1, FList->ColumnCount() - 1));
  }
  void ColumnAdded(int Column) {
    // The column is already in FColumns, so columnCount counts it.
    beginInsertColumns(QModelIndex(), Column, Column);
    endInsertColumns();
  }

private:
  TListView* FList;
};

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner, new TControlWidget<QTableView>), FModel(new TModel(this)) {
  QTableView* V = View();
  // Parented to the view, the model is deleted together with the view's widget.
  FModel->setParent(V);
  V->setModel(FModel);
  V->setEditTriggers(QAbstractItemView::NoEditTriggers);
  V->setSelectionBehavior(QAbstractItemView::SelectRows);
  V->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab moves focus out of the table instead of from cell to cell.
  V->setTabKeyNavigation(false);
  V->setWordWrap(false);
  V->setShowGrid(false);
  V->verticalHeader()->hide();
  V->horizontalHeader()->setHighlightSections(false);
  V->horizontalHeader()->setStretchLastSection(true);
  V->setFocusPolicy(Qt::StrongFocus);
  V->resize(250, 150);
}

QTableView* TListView::View() const {
  return static_cast<QTableView*>(Widget());
}

void TListView::AddColumn(const std::string& Caption, int Width, TAlignment Alignment) {
  FColumns.push_back({Caption, Alignment});
  FModel->ColumnAdded(ColumnCount() - 1);
  View()->setColumnWidth(ColumnCount() - 1, Width);
}

void TListView::SetItemCount(int Count) {
  // A negative count is treated as 0.
  FModel->Reset(std::max(Count, 0));
}

void TListView::InsertAtTop(int Count, int Dropped) {
  // The clamp keeps the removal range within the current rows: Dropped 5 with FCount 3 removes 3.
  FModel->Insert(std::max(Count, 0), std::clamp(Dropped, 0, FCount));
}

void TListView::Refresh() {
  FModel->Changed();
}

int TListView::ItemIndex() const {
  const QModelIndex I = View()->currentIndex();
  // -1 means no current row.
  return I.isValid() ? I.row() : -1;
}

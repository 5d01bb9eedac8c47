#pragma once

#include <QFontMetrics>
#include <QLineEdit>

// How much of an edit's text shows: the distance between the cursor at its start and at its end,
// as the edit itself places them (it scrolls to keep the cursor in view when it paints). Moves
// the cursor, so the selection goes.
inline int ShownWidth(QLineEdit* E) {
  const auto CursorAt = [E](int Position) {
    E->setCursorPosition(Position);
    E->repaint();
    return E->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  };
  const int Left = CursorAt(0);
  return CursorAt(int(E->text().size())) - Left;
}

// Whether the edit shows its whole text (within a pixel of rounding).
inline bool ShowsWholeText(QLineEdit* E) {
  return ShownWidth(E) >= QFontMetrics(E->font()).horizontalAdvance(E->text()) - 1;
}

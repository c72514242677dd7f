// The grid search (unit PosTbl): finding a record of a data grid by typing the beginning of its text: the typed text shows
// in place of the title of the searched column, in the search colours, and the grid moves to
// the first record that starts with it. One search state for the whole program; the windows
// that use it call these from their key preview and end the search on their own events
// (focus loss of the grid, a move of the table, closing).
//
// A printable character typed when the search text already holds as many characters as the
// column's field is swallowed and changes nothing. A text longer than the searched field
// itself matches no record, so its last character is dropped like any text that no record
// starts with.
#pragma once

#include <QChar>
#include <QColor>
#include <QString>

class QKeyEvent;

namespace dbe {
class Table;
}
namespace ui {
class DbGrid;
}

namespace gorn {

// key: the typed character; set to the null character when it is swallowed.
// The search field is compared and located; the column field's column shows the text and its
// size limits it (a field of the table or a calculated field of the grid).
void GridSearchKey2(QChar& key, dbe::Table& dataSet, ui::DbGrid& grid, const QString& searchField,
                    const QString& columnField, const QColor& fontColor, const QColor& backColor);
void GridSearchKey(QChar& key, dbe::Table& dataSet, ui::DbGrid& grid, const QString& fieldName,
                   const QColor& fontColor, const QColor& backColor);

// Gives the searched column back its saved title and width; nothing when no search is active.
void EndGridSearch();
void SaveTitle(ui::DbGrid& grid, int column);
void ShowSearchTitle(const QString& text, const QColor& fontColor, const QColor& backColor);
// The first column showing the field (Latin letter case ignored); -1 when none does.
int FindColumn(const ui::DbGrid& grid, const QString& fieldName);

bool GridSearchActive();

// The character a key press typed (the null character when it typed none).
QChar TypedChar(const QKeyEvent* e);

}  // namespace gorn

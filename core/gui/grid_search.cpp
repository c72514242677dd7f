#include "grid_search.h"

#include <QKeyEvent>
#include <QPointer>

#include "cp1251_text.h"
#include "db_grid.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace gorn {
namespace {

struct SavedTitle {
    Qt::Alignment alignment = Qt::AlignLeft;
    QString caption;
    QColor color, fontColor;
    int width = 0;
};

struct SearchState {
    bool active = false;
    QPointer<ui::DbGrid> grid;  // of SearchColumn
    int column = -1;
    SavedTitle saved;
};

SearchState& state() {
    static SearchState s;
    return s;
}

bool haveColumn() {
    const SearchState& s = state();
    return s.grid && s.column >= 0 && s.column < s.grid->columnCount();
}

QString caption() {
    return haveColumn() ? state().grid->column(state().column).title : QString();
}

void setCaption(const QString& text) {
    if (!haveColumn()) return;
    ui::DbColumn c = state().grid->column(state().column);
    c.title = text;
    state().grid->setColumn(state().column, c);
}

std::string upperText(const QString& s) {
    return dbe::cp1251::upper(ui::toCp1251(s));
}

// The first record in the data set's order whose field starts with the text, letter case
// ignored; the data set stays where it was when none does.
bool locateStart(dbe::Table& t, const QString& fieldName, const QString& text) {
    return t.locate(fieldName.toStdString(), ui::toCp1251(text), {true, true});
}

// Grid focus and the column field as the selected field (steps common to typing and Backspace).
void focusColumn(ui::DbGrid& grid, const QString& columnField) {
    grid.setFocus();
    grid.setSelectedField(columnField);
}

}  // namespace

int FindColumn(const ui::DbGrid& grid, const QString& fieldName) {
    const std::string want = dbe::cp1251::upperLatin(fieldName.toStdString());
    for (int i = 0; i < grid.columnCount(); ++i)
        if (dbe::cp1251::upperLatin(grid.column(i).fieldName.toStdString()) == want) return i;
    return -1;
}

void SaveTitle(ui::DbGrid& grid, int column) {
    SearchState& s = state();
    s.grid = &grid;
    s.column = column;
    if (!haveColumn()) return;
    const ui::DbColumn c = grid.column(column);
    s.saved = {c.titleAlignment, c.title, c.titleColor, c.titleFontColor, c.width};
}

void ShowSearchTitle(const QString& text, const QColor& fontColor, const QColor& backColor) {
    if (!haveColumn()) return;
    SearchState& s = state();
    ui::DbColumn c = s.grid->column(s.column);
    c.titleAlignment = c.alignment;
    c.titleColor = backColor;
    c.titleFontColor = fontColor;
    c.title = text;
    s.grid->setColumn(s.column, c);
}

void EndGridSearch() {
    SearchState& s = state();
    if (!s.active) return;
    s.active = false;
    if (!haveColumn()) return;
    ui::DbColumn c = s.grid->column(s.column);
    c.titleAlignment = s.saved.alignment;
    c.title = s.saved.caption;
    c.titleColor = s.saved.color;
    c.titleFontColor = s.saved.fontColor;
    c.width = s.saved.width;
    s.grid->setColumn(s.column, c);
}

bool GridSearchActive() {
    return state().active;
}

void GridSearchKey2(QChar& key, dbe::Table& dataSet, ui::DbGrid& grid, const QString& searchField,
                    const QString& columnField, const QColor& fontColor, const QColor& backColor) {
    SearchState& s = state();
    const ushort code = key.unicode();
    if (code == 8) {
        if (!s.active) return;
        focusColumn(grid, columnField);
        QString text = caption();
        text.chop(1);
        setCaption(text);
        if (text.isEmpty()) EndGridSearch();
        key = QChar();
        return;
    }
    if (code == 27) {
        EndGridSearch();
        key = QChar();
        return;
    }
    if (code < 32) {
        EndGridSearch();
        return;
    }
    // Only what the code page can hold is typed text (the Delete key's 127 is no character).
    if (code == 127 || ui::fromCp1251(ui::toCp1251(QString(key))) != QString(key)) return;

    focusColumn(grid, columnField);
    if (!s.active) {
        const int column = FindColumn(grid, columnField);
        if (column < 0) return;  // the callers show the column; without it there is no search
        SaveTitle(grid, column);
        setCaption(QString());
        s.active = true;
    }
    const QString old = caption();
    int limit = grid.dataModel()->fieldSize(columnField);
    if (limit <= 0) limit = 255;
    if (old.size() >= limit) {
        key = QChar();  // the text is as long as the field: the character is dropped
        return;
    }
    QString text = old + key;
    const std::string value =
        dataSet.isEmpty() ? std::string() : dataSet.field(searchField.toStdString()).asString();
    const std::string wanted = upperText(text);
    const bool stays =
        value.size() >= wanted.size() &&
        dbe::cp1251::upper(std::string_view(value).substr(0, wanted.size())) == wanted;
    if (!stays && !locateStart(dataSet, searchField, text)) text.chop(1);
    s.active = true;
    // The move to a found record makes the window end the search; it goes on all the same,
    // with the title saved when it began.
    if (text.isEmpty()) {
        EndGridSearch();
    } else {
        ShowSearchTitle(text, fontColor, backColor);
    }
    key = QChar();
}

void GridSearchKey(QChar& key, dbe::Table& dataSet, ui::DbGrid& grid, const QString& fieldName,
                   const QColor& fontColor, const QColor& backColor) {
    GridSearchKey2(key, dataSet, grid, fieldName, fieldName, fontColor, backColor);
}

QChar TypedChar(const QKeyEvent* e) {
    const QString t = e->text();
    return t.size() == 1 ? t[0] : QChar();
}

}  // namespace gorn

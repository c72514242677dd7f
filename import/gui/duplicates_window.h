// What the two duplicate windows (TfmSpisDbl for persons, TfmSvedDbl for statements) have in
// common: a grid of the duplicate rows, the six marking commands, the search by surname, the
// typing search, the record-window buttons, "Выполнить" and "Закрыть" with the close question,
// the context menu with the same commands and their shortcuts, and the drawing of the rows in
// the colours of their marks. Each window gives its table, its columns and what differs.
#pragma once

#include <QString>

#include "db_grid.h"
#include "dbe/query.h"
#include "dbe/table.h"
#include "duplicate_marks.h"
#include "form.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace ui {
class FindDialog;
}

namespace gorn {

class DuplicatesWindow : public ui::Form {
    Q_OBJECT
  public:
    ~DuplicatesWindow() override;

    QFrame* pnProp;  // around the grid
    ui::DbGrid* grid;
    QFrame* pnOper;
    QGroupBox* gbOper;
    QLabel* lbAdd;
    QPushButton *bbnReplAll, *bbnAddAll, *bbnRepl, *bbnAdd, *bbnCancAll, *bbnCanc, *bbnFind;
    QFrame* pnRec;
    QPushButton *bnImp, *bnDk;
    QFrame* pnExec;
    QPushButton *OKBtn, *bbnCancel;
    QMenu* pmFL;
    QAction *miReplAll, *miAddAll, *miRepl, *miAdd, *miCancAll, *miCanc, *miFind, *miExec, *Exit;
    ui::FindDialog* FindDlg;
    dbe::Query qrCount;

    // INCL of every row through one SQL statement, then the table refreshed.
    void SetInclAll(dkimp::Mark mark);
    // INCL of the current row: edit, assign, post (nothing on an empty table).
    void SetIncl(dkimp::Mark mark);
    // Whether some row is marked; enables "Выполнить" exactly then and focuses the grid.
    bool CheckIncl();

    void bbnReplAllClick() { markAll(dkimp::Mark::Replace); }
    void bbnAddAllClick() { markAll(dkimp::Mark::Add); }
    void bbnReplClick() { markCurrent(dkimp::Mark::Replace); }
    void bbnAddClick() { markCurrent(dkimp::Mark::Add); }
    void bbnCancAllClick();
    void bbnCancClick() { markCurrent(dkimp::Mark::None); }
    void dbgDublDblClick();
    void bbnFindClick();
    void FindDlgFind();
    // "Выполнить": closes the record windows, runs the marks, recounts; the window closes
    // without the question when no mark is left.
    void OKBtnClick();
    void bnImpClick(QObject* sender);

    // The table of the duplicate rows.
    virtual dbe::Table& dupTable() = 0;

  protected:
    // Builds the controls; the window sets its names, texts, table and columns after it.
    DuplicatesWindow(dkimp::DuplicateTable which, QWidget* owner);

    // What differs between the two windows.
    virtual QString surnameField() const = 0;  // searched by the find command
    virtual void typedKey(QChar& key) = 0;   // the grid search by typing
    virtual void closeRecordWindows() = 0;
    virtual void runInclusion() = 0;
    virtual void showRecordWindow(int tag) = 0;
    virtual void refreshRecordWindows() = 0;
    virtual void gridColumnMoved(int from, int to) = 0;

    // The table moved to another record: the record windows follow while the grid has the
    // focus; a running grid search ends.
    void afterScroll();
    // Draws a data cell: the current row bold on white, others regular on silver; "д" blue,
    // "з" fuchsia, any other mark black.
    void drawCell(QPainter& p, const QRect& cell, int row, int column, ui::DbGrid::CellState st);
    // A column of the grid: its field, title, width and alignment; the title centred in the
    // grid's title colours.
    static ui::DbColumn gridColumn(const char* field, const char* title, int width, Qt::Alignment align);
    // The table's fixed field list: every field of its dictionary entry.
    static void declareFields(dbe::Table& t, const char* dictionaryName);
    // The width a column gets without a width of its own: its field's characters in the data
    // font, or its title in the title font when that is wider.
    int defaultColumnWidth(const QString& title, int fieldSize) const;
    // Listens to the table for afterScroll (call once the table is set up); the window stops
    // before its table goes.
    void listenToTable();
    void stopListening();

    bool closeQuery() override;  // the close question
    bool previewKey(QKeyEvent* e) override;
    bool event(QEvent* e) override;  // activation focuses the grid
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void markAll(dkimp::Mark mark);
    void markCurrent(dkimp::Mark mark);
    void placeExistingButton();

    dkimp::DuplicateTable which_;
    dbe::Table* listened_ = nullptr;
    int scrollListener_ = 0;
};

}  // namespace gorn

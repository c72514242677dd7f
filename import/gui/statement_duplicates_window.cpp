/*
 * Builds the statement-duplicate window on the common DuplicatesWindow. tbSvedDbl holds the
 * duplicate rows, and tbSved follows the current row's IDDOK through a master-detail link. A
 * third, read-only handle on Svbase32 supplies each row's existing date without moving tbSved. The
 * record windows are bound to the two tables for the life of the window and unbound on
 * destruction. The inclusion button opens the statement inclusion window with the same kind.
 */
#include "statement_duplicates_window.h"

#include <QAction>
#include <QPushButton>

#include "data_module.h"
#include "date_text.h"
#include "db_grid_columns.h"
#include "design_style.h"
#include "error_box.h"
#include "grid_search.h"
#include "master_detail.h"
#include "statement_inclusion_window.h"
#include "statement_record_windows.h"
#include "tags.h"
#include "window_settings.h"

namespace gorn {

TfmSvedDbl* fmSvedDbl = nullptr;

TfmSvedDbl::TfmSvedDbl(dk::TdmGORN& dm, uint8_t kind, QWidget* owner)
    : DuplicatesWindow(dkimp::DuplicateTable::Statements, owner), dbgSvDubl(grid), dm_(dm), kind_(kind) {
    setObjectName(QStringLiteral("fmSvedDbl"));
    setWindowTitle(QStringLiteral("Вероятные дубли в записях Справок о доходах"));
    setDesignBounds(143, 100, 626, 382);
    dbgSvDubl->setObjectName(QStringLiteral("dbgSvDubl"));
    ui::setTag(dbgSvDubl, 0);
    bnImp->setToolTip(QStringLiteral("Импортируемая запись Справки о доходах"));
    bnImp->setStatusTip(bnImp->toolTip());
    // Tag 2 is not 1, so showRecordWindow opens the window of the existing statement for this
    // button.
    ui::setTag(bnDk, 2);
    Exit->setText(QStringLiteral("&Закрыть"));

    tbSvedDbl.setDatabaseName("DK_S");
    tbSvedDbl.setTableName("Svb_32");
    tbSvedDbl.setIndexName("FIOX");
    declareFields(tbSvedDbl, "SVB_32");
    tbSved.setDatabaseName("DK_B");
    tbSved.setTableName("Svbase32");
    tbSved.setIndexName("IDDOKX");
    declareFields(tbSved, "SVBASE32");
    // A separate handle, so looking up the date of any painted row leaves tbSved on the current
    // row's statement.
    existingDates_.setDatabaseName("DK_B");
    existingDates_.setTableName("Svbase32");
    existingDates_.setIndexName("IDDOKX");
    existingDates_.setReadOnly(true);
    dbgSvDubl->addCalcField(QStringLiteral("DSvedI"), 10, &TfmSvedDbl::DSvedI);
    // DSvedS needs the instance for existingDates_, so it is bound through a lambda; DSvedI is
    // static.
    dbgSvDubl->addCalcField(QStringLiteral("DSvedS"), 10, [this](dbe::Table& row) { return DSvedS(row); });
    dbgSvDubl->setColumns({
        gridColumn("FIO", "Фамилия И.О.", 238, Qt::AlignLeft),
        gridColumn("DSvedI", "Дата имп. свед.", defaultColumnWidth(QStringLiteral("Дата имп. свед."), 10), Qt::AlignHCenter),
        gridColumn("DSvedS", "Дата свед. в БД", defaultColumnWidth(QStringLiteral("Дата свед. в БД"), 10), Qt::AlignHCenter),
        gridColumn("INCL", "Отм.", defaultColumnWidth(QStringLiteral("Отм."), 1), Qt::AlignHCenter),
    });
    // FormCreate
    tbSved.open();
    existingDates_.open();
    link_ = std::make_unique<ui::MasterDetailLink>(tbSvedDbl, QStringLiteral("IDDOK"), tbSved);
    dbgSvDubl->setTable(&tbSvedDbl);
    listenToTable();
    fmSvedDbl = this;
    // The record windows are bound only if they already exist.
    if (fmSvedRecI) fmSvedRecI->bindRecord(&tbSvedDbl);
    if (fmSvedRecS) fmSvedRecS->bindRecord(&tbSved);
}

TfmSvedDbl::~TfmSvedDbl() {
    // Stops following the table before it is closed, so no row-change handling runs during
    // teardown.
    stopListening();
    tbSvedDbl.close();
    closeRecordWindows();
    // Each record window is unbound only if it is still bound to this window's table.
    if (fmSvedRecI && fmSvedRecI->record() == &tbSvedDbl) fmSvedRecI->bindRecord(nullptr);
    if (fmSvedRecS && fmSvedRecS->record() == &tbSved) fmSvedRecS->bindRecord(nullptr);
    if (fmSvedDbl == this) fmSvedDbl = nullptr;
    EndGridSearch();
    ui::guarded([this] {
        DbGridColumns columns(*dbgSvDubl);
        SaveGridColumns(columns);
        SaveFormPos(this);
    });
    dbgSvDubl->setTable(nullptr);
    // The link goes before tbSved is closed.
    link_.reset();
    tbSved.close();
}

std::string TfmSvedDbl::DSvedI(dbe::Table& row) { return DateText(row.field("DSVED")); }

std::string TfmSvedDbl::DSvedS(dbe::Table& row) {
    // Empty when the handle is closed or when no statement in Svbase32 has the row's IDDOK.
    if (!existingDates_.active() || !existingDates_.findKey({row.field("IDDOK").asString()})) return {};
    return DateText(existingDates_.field("DSVED"));
}

// The table is opened first, so the grid has rows when the stored columns are applied and it is
// synced.
void TfmSvedDbl::formShow() {
    tbSvedDbl.open();
    LoadFormPos(this);
    DbGridColumns columns(*dbgSvDubl);
    LoadGridColumns(columns);
    dbgSvDubl->syncToTable();
}

void TfmSvedDbl::typedKey(QChar& key) {
    // Typed keys search incrementally on FIO and highlight the match in yellow.
    GridSearchKey(key, tbSvedDbl, *dbgSvDubl, QStringLiteral("FIO"), Qt::black, ui::colors::kYellow);
}

void TfmSvedDbl::closeRecordWindows() {
    if (fmSvedRecI && fmSvedRecI->isVisible()) fmSvedRecI->close();
    if (fmSvedRecS && fmSvedRecS->isVisible()) fmSvedRecS->close();
}

void TfmSvedDbl::runInclusion() { ShowSvedProc(dm_, kind_); }

void TfmSvedDbl::showRecordWindow(int tag) {
    // Tag 1 selects the imported-statement window; any other tag selects the existing one.
    TfmSvedRecI* w = tag == 1 ? fmSvedRecI : fmSvedRecS;
    if (w) w->showNonModal();
}

void TfmSvedDbl::refreshRecordWindows() {
    if (fmSvedRecS) fmSvedRecS->ShowRecord();
    if (fmSvedRecI) fmSvedRecI->ShowRecord();
}

// The window lives on the stack and is destroyed when showModal returns.
void ShowSvedDbl(dk::TdmGORN& dm, uint8_t kind) {
    TfmSvedDbl window(dm, kind);
    window.showModal();
}

}  // namespace gorn

/*
 * Runs the person-duplicate window over Spis_D32 in FIOX order, with two calculated grid columns
 * for the name and the birth date. The constructor declares the fields and columns, attaches the
 * table to the base grid, starts listening, and publishes the window in fmSpisDbl. The destructor
 * tears down in a fixed order: it stops listening before closing the table, closes the record
 * windows, clears fmSpisDbl, and then saves the columns and position inside ui::guarded. The grid
 * is detached from the table last. ShowSpisDbl keeps the window on the stack for one modal
 * session.
 */
#include "person_duplicates_window.h"

#include "data_module.h"
#include "date_text.h"
#include "db_grid_columns.h"
#include "design_style.h"
#include "error_box.h"
#include "grid_search.h"
#include "person_inclusion_window.h"
#include "person_record_windows.h"
#include "tags.h"
#include "window_settings.h"

namespace gorn {

TfmSpisDbl* fmSpisDbl = nullptr;

TfmSpisDbl::TfmSpisDbl(dk::TdmGORN& dm, QWidget* owner)
    : DuplicatesWindow(dkimp::DuplicateTable::Persons, owner), dbgDubl(grid), dm_(dm) {
    setObjectName(QStringLiteral("fmSpisDbl"));
    setWindowTitle(QStringLiteral("Вероятные дубли записей в списках данников"));
    setDesignBounds(164, 127, 538, 417);
    dbgDubl->setObjectName(QStringLiteral("dbgDubl"));
    ui::setTag(dbgDubl, 0);

    tbSpisDbl.setDatabaseName("DK_S");
    tbSpisDbl.setTableName("Spis_D32");
    tbSpisDbl.setIndexName("FIOX");
    declareFields(tbSpisDbl, "SPIS_D32");
    dbgDubl->addCalcField(QStringLiteral("FIOI"), 40, &TfmSpisDbl::FIOI);
    dbgDubl->addCalcField(QStringLiteral("DataRogF"), 10, &TfmSpisDbl::DataRogF);
    dbgDubl->setColumns({
        gridColumn("FIOI", "Фамилия И.О.", 238, Qt::AlignLeft),
        gridColumn("DataRogF", "Дата рожд.", defaultColumnWidth(QStringLiteral("Дата рожд."), 10), Qt::AlignHCenter),
        gridColumn("INCL", "Отм.", defaultColumnWidth(QStringLiteral("Отм."), 1), Qt::AlignHCenter),
    });
    dbgDubl->setTable(&tbSpisDbl);
    // Listening starts only after the grid has its table and columns.
    listenToTable();
    fmSpisDbl = this;
}

TfmSpisDbl::~TfmSpisDbl() {
    // The listener is removed first, so none is left on the table as it closes.
    stopListening();
    tbSpisDbl.close();
    closeRecordWindows();
    if (fmSpisDbl == this) fmSpisDbl = nullptr;
    EndGridSearch();
    ui::guarded([this] {
        DbGridColumns columns(*dbgDubl);
        SaveGridColumns(columns);
        SaveFormPos(this);
    });
    dbgDubl->setTable(nullptr);
}

std::string TfmSpisDbl::FIOI(dbe::Table& row) {
    std::string s = row.field("FAM").asString() + "  " + row.field("NAME").asString() + "  " +
                    row.field("OTC").asString();
    // The result is cut to 40 bytes, matching the width given to the FIOI calculated field.
    if (s.size() > 40) s.resize(40);
    return s;
}

std::string TfmSpisDbl::DataRogF(dbe::Table& row) { return DateText(row.field("DATEROG")); }

void TfmSpisDbl::formShow() {
    tbSpisDbl.open();
    LoadFormPos(this);
    DbGridColumns columns(*dbgDubl);
    LoadGridColumns(columns);
    dbgDubl->syncToTable();
}

void TfmSpisDbl::typedKey(QChar& key) {
    // The typing search looks up FAM and highlights the FIOI column, black on yellow.
    GridSearchKey2(key, tbSpisDbl, *dbgDubl, QStringLiteral("FAM"), QStringLiteral("FIOI"), Qt::black,
                   ui::colors::kYellow);
}

void TfmSpisDbl::closeRecordWindows() {
    if (fmIFLData && fmIFLData->isVisible()) fmIFLData->close();
    if (fmSFLData && fmSFLData->isVisible()) fmSFLData->close();
}

void TfmSpisDbl::runInclusion() { ShowProcInd(dm_); }

void TfmSpisDbl::showRecordWindow(int tag) {
    // Tag 1 (bnImp) shows the imported person in fmIFLData; any other tag (bnDk) shows the
    // existing person in fmSFLData. A window that is absent is skipped.
    if (tag == 1) {
        if (fmIFLData) fmIFLData->ShowView();
    } else if (fmSFLData) {
        fmSFLData->ShowView();
    }
}

void TfmSpisDbl::refreshRecordWindows() {
    if (fmIFLData) fmIFLData->ShowRecord();
    if (fmSFLData) fmSFLData->ShowRecord();
}

// Undoes a drag by shifting each column's settings back one place, then restoring the dragged
// column at from. For example, dragging 0 to 2 turns A,B,C into B,C,A. With kept = A and step −1,
// position 2 takes C, position 1 takes B, and position 0 takes A, giving A,B,C again.
void TfmSpisDbl::gridColumnMoved(int from, int to) {
    if (from == to) return;
    ui::DbColumn kept = dbgDubl->column(to);
    // The saved copy of the dragged column has its field name cut to 15 characters and its title
    // to 40.
    kept.fieldName.truncate(15);
    kept.title.truncate(40);
    auto take = [this](int p, const ui::DbColumn& source) {
        ui::DbColumn c = dbgDubl->column(p);
        c.width = source.width;
        c.alignment = source.alignment;
        c.fieldName = source.fieldName;
        c.title = source.title;
        dbgDubl->setColumn(p, c);
    };
    const int step = to < from ? 1 : -1;
    for (int p = to; p != from; p += step) take(p, dbgDubl->column(p + step));
    take(from, kept);
}

void ShowSpisDbl(dk::TdmGORN& dm) {
    TfmSpisDbl window(dm);
    window.showModal();
}

}  // namespace gorn

/*
 * Builds the reference-book window for modes 0 to 2: the mode picks one of three table objects on
 * DK_S, each declared with a code, a text and a USED field, which is opened and shown in a grid
 * with a calculated SUSED column. Single toggles and whole-book changes go through
 * dksvc::ToggleUsed and dksvc::SetAllUsed on the current table. After each change, syncToggle
 * shows the toggle button that fits the current row. The column layout and position are loaded at
 * the end of the constructor and saved in the destructor. A mode outside 0..2 leaves CurSprTable
 * null, so the grid gets no table and the actions only move focus.
 */
#include "reference_flags_window.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "align_text.h"
#include "cp1251_text.h"
#include "db_grid_columns.h"
#include "design_style.h"
#include "error_box.h"
#include "flag_ops.h"
#include "pictures.h"
#include "tags.h"
#include "window_settings.h"

namespace gorn {

// Written by ShowSprTools ahead of construction.
int SprToolsMode = 0;

namespace {

using namespace ui::colors;

// The calculated column's name, kept apart from the stored USED field; the painter compares its
// text with UsedMark(true).
const QString kUsedField = QStringLiteral("SUSED");


// Declares the fields explicitly. Book 0 uses CODE and NAMEM, and the other two use KOD and NAME;
// all three share USED and the DK_S database.
void declareBook(dbe::Table& t, const char* name, const char* index, const char* code,
                 const char* text) {
    t.setDatabaseName("DK_S");
    t.setTableName(name);
    t.setIndexName(index);
    t.addField(code, dbe::FieldType::String);
    t.addField(text, dbe::FieldType::String);
    t.addField("USED", dbe::FieldType::Boolean);
}

}  // namespace

TfmSprTools::TfmSprTools(int mode, QWidget* owner) : ui::Form(owner) {
    setObjectName(QStringLiteral("fmSprTools"));
    setWindowTitle(QStringLiteral("Справочник"));
    setDesignBounds(200, 108, 544, 375);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(ui::pxFont("Arial", 12, false));
    setKeyPreview(true);

    declareBook(tbDoc, "Kldoc30", "CODEX", "CODE", "NAMEM");
    declareBook(tbDoh, "KLDOX31", "KODX", "KOD", "NAME");
    declareBook(tbVic, "Klvic30", "KODX", "KOD", "NAME");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnGrid = new QFrame(this);
    pnGrid->setObjectName(QStringLiteral("pnGrid"));
    pnGrid->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* gridLayout = new QVBoxLayout(pnGrid);
    gridLayout->setContentsMargins(1, 1, 1, 1);
    dbgSpr = new ui::DbGrid(pnGrid);
    dbgSpr->setObjectName(QStringLiteral("dbgSpr"));
    dbgSpr->setFont(ui::pxFont("Arial", 12, false));
    QPalette gp = dbgSpr->palette();
    gp.setColor(QPalette::Base, kNavy);
    gp.setColor(QPalette::Text, kSilver);
    gp.setColor(QPalette::Button, kSilver);
    gp.setColor(QPalette::Window, kSilver);
    gp.setColor(QPalette::ButtonText, Qt::black);
    dbgSpr->setPalette(gp);
    dbgSpr->horizontalHeader()->setPalette(gp);
    dbgSpr->verticalHeader()->setPalette(gp);
    dbgSpr->setTitleFont(ui::pxFont("Arial", 12, true));
    dbgSpr->setShowGrid(true);
    dbgSpr->addCalcField(kUsedField, 5, [](dbe::Table& row) {
        return dksvc::UsedMark(row.field("USED").asBoolean());
    });
    dbgSpr->setDrawCellHandler([this](QPainter& p, const QRect& cell, int row, int column,
                                      ui::DbGrid::CellState st) {
        dbgSprDrawColumnCell(p, cell, row, column, st);
    });
    connect(dbgSpr, &ui::DbGrid::dblClick, this, [this] { bbnEditClick(); });
    // Following record moves keeps the toggle button in step with the cursor even when no selected
    // cell is repainted.
    connect(dbgSpr->dataModel(), &ui::TableModel::tableRecordMoved, this, [this] { syncToggle(); });
    gridLayout->addWidget(dbgSpr);
    layout->addWidget(pnGrid, 1);

    pnOper = new QFrame(this);
    pnOper->setObjectName(QStringLiteral("pnOper"));
    pnOper->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnOper->setFixedWidth(110);
    auto* operLayout = new QVBoxLayout(pnOper);
    operLayout->setContentsMargins(0, 0, 0, 12);
    auto* group = new QWidget(pnOper);
    // A fixed-size group holds the bevel and the four buttons at absolute positions; bbnEdit and
    // bbnEdNot share (8, 13), and only one is shown.
    group->setFixedSize(110, 118);
    Bevel1 = new QFrame(group);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(4, 6, 103, 106);
    auto button = [this](QWidget* parent, const char* name, const QString& caption,
                         const QString& hint, Glyph g, int width) {
        auto* b = new QPushButton(glyphIcon(g), caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->resize(width, 27);
        b->setFont(ui::pxFont("Arial", 13, false));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        // With tab focus only, a click on a button leaves the focus in the grid, so Insert and
        // Space keep working.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    bbnEdit = button(group, "bbnEdit", QStringLiteral("Включить"),
                     QStringLiteral("Включить использование"), Glyph::Yes, 95);
    bbnEdNot = button(group, "bbnEdNot", QStringLiteral("Исключить"),
                      QStringLiteral("Исключить из использования"), Glyph::No, 95);
    bbnSelAll = button(group, "bbnSelAll", QStringLiteral("Включ. все"),
                       QStringLiteral("Включить все записи для использования"), Glyph::Yes, 95);
    bbnUnSelAll = button(group, "bbnUnSelAll", QStringLiteral("Искл. все"),
                         QStringLiteral("Исключить все записи из использования"), Glyph::No, 95);
    bbnEdit->move(8, 13);
    bbnEdNot->move(8, 13);
    bbnSelAll->move(8, 46);
    bbnUnSelAll->move(8, 79);
    bbnEdit->hide();
    bbnEdNot->hide();
    bbnExit = button(pnOper, "bbnExit", QStringLiteral("Закрыть"),
                     QStringLiteral("Закрыть справочник"), Glyph::Exit, 86);
    bbnExit->setFixedSize(86, 27);
    operLayout->addWidget(group, 0, Qt::AlignHCenter | Qt::AlignTop);
    operLayout->addStretch(1);
    operLayout->addWidget(bbnExit, 0, Qt::AlignHCenter);
    layout->addWidget(pnOper);

    connect(bbnEdit, &QPushButton::clicked, this, [this] { bbnEditClick(); });
    connect(bbnEdNot, &QPushButton::clicked, this, [this] { bbnEditClick(); });
    connect(bbnSelAll, &QPushButton::clicked, this, [this] { bbnSelAllClick(); });
    connect(bbnUnSelAll, &QPushButton::clicked, this, [this] { bbnUnSelAllClick(); });
    connect(bbnExit, &QPushButton::clicked, this, [this] { bbnExitClick(); });
    setCancelButton(bbnExit);

    // FormCreate
    setTag(mode);
    std::vector<ui::DbColumn> columns(3);
    for (ui::DbColumn& c : columns) c.titleAlignment = Qt::AlignCenter;
    columns[0].title = QStringLiteral("Код");
    columns[0].alignment = Qt::AlignCenter;
    columns[0].width = 42;
    columns[1].title = QStringLiteral("Наименование");
    columns[1].alignment = Qt::AlignLeft;
    columns[1].width = 300;
    columns[2].title = QStringLiteral("Использ.");
    columns[2].alignment = Qt::AlignCenter;
    // For any other mode, CurSprTable stays null and the code and name columns get no field.
    if (mode >= 0 && mode <= 2) {
        const dksvc::ReferenceBook& book = dksvc::ReferenceBookOf(mode);
        setWindowTitle(ui::fromCp1251(dksvc::ReferenceBookCaption(mode)));
        dbe::Table* tables[] = {&tbDoc, &tbDoh, &tbVic};
        CurSprTable = tables[mode];
        CurSprTable->open();  // a failure leaves the grid without a table to outlive
        dbgSpr->setTable(CurSprTable);
        ui::setTag(dbgSpr, mode);
        columns[0].fieldName = QString::fromLatin1(book.codeField);
        columns[1].fieldName = QString::fromLatin1(book.nameField);
    }
    // The third column always shows the calculated mark, whatever the mode.
    columns[2].fieldName = kUsedField;
    dbgSpr->setColumns(std::move(columns));
    LoadFormPos(this);
    DbGridColumns layoutOfGrid(*dbgSpr);
    LoadGridColumns(layoutOfGrid);
    // Resyncs the grid after the stored layout has replaced the columns.
    dbgSpr->syncToTable();
    dbgSpr->setFocus();
    // The buttons start hidden; this shows the right one once the table has a current row.
    syncToggle();
}

TfmSprTools::~TfmSprTools() {
    if (CurSprTable) CurSprTable->close();
    dbgSpr->setTable(nullptr);  // the grid outlives the table objects
    // a settings file that cannot be written is reported, never thrown out of a destructor
    ui::guarded([this] {
        DbGridColumns layoutOfGrid(*dbgSpr);
        SaveGridColumns(layoutOfGrid);
        SaveFormPos(this);
    });
}

void TfmSprTools::bbnEditClick() {
    if (CurSprTable) {
        // Toggles USED on the current record, then matches the button to the new value.
        dksvc::ToggleUsed(*CurSprTable);
        syncToggle();
    }
    dbgSpr->setFocus();
}

void TfmSprTools::SetAllUsed(bool value) {
    // syncToTable runs even without a table, and the toggle button is matched to the current row
    // afterwards.
    if (CurSprTable) dksvc::SetAllUsed(*CurSprTable, value);
    dbgSpr->syncToTable();
    syncToggle();
    dbgSpr->setFocus();
}

void TfmSprTools::bbnSelAllClick() { SetAllUsed(true); }
void TfmSprTools::bbnUnSelAllClick() { SetAllUsed(false); }
void TfmSprTools::bbnExitClick() { close(); }

bool TfmSprTools::previewKey(QKeyEvent* e) {
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
        // Insert and Space are consumed. Plus and minus are consumed only from the keypad; every
        // other key passes on.
        case Qt::Key_Insert:
        case Qt::Key_Space: {
            bbnEditClick();
            // the key goes on as Down arrow: the grid moves to the next row
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(dbgSpr, &down);
            return true;
        }
        case Qt::Key_Plus:
            if (!keypad) return false;
            SetAllUsed(true);
            return true;
        case Qt::Key_Minus:
            if (!keypad) return false;
            SetAllUsed(false);
            return true;
        default: return false;
    }
}

void TfmSprTools::showToggleFor(bool used) {
    // Each button changes only when its state differs: "Исключить" for a used row, "Включить" for
    // an unused one.
    if (bbnEdNot->isHidden() == used) bbnEdNot->setVisible(used);
    if (bbnEdit->isHidden() != used) bbnEdit->setVisible(!used);
}

void TfmSprTools::syncToggle() {
    // On a closed or empty table, the buttons keep whatever state they had (at first both hidden).
    if (!CurSprTable || !CurSprTable->active() || CurSprTable->isEmpty()) return;
    showToggleFor(CurSprTable->field("USED").asBoolean());
}

void TfmSprTools::dbgSprDrawColumnCell(QPainter& p, const QRect& cell, int row, int column,
                                       ui::DbGrid::CellState state) {
    // Reads the mark of the painted row from the grid, not from the table's cursor.
    const bool used = dbgSpr->fieldText(row, kUsedField) == QString::fromLatin1(dksvc::UsedMark(true));
    QColor back = kNavy;
    QFont f = p.font();
    // Only the selected row drives the toggle buttons and gets teal with bold. Used rows are
    // yellow whether selected or not; others are silver.
    if (state.selected) {
        back = kTeal;
        f.setBold(true);
        showToggleFor(used);
    }
    p.setFont(f);
    p.fillRect(cell, back);
    p.setPen(used ? kYellow : kSilver);
    const QString text = dbgSpr->cellText(row, column);
    const QFontMetrics fm(f);
    const int x = ui::AlignTextX(cell, fm.horizontalAdvance(text), dbgSpr->column(column).alignment);
    p.drawText(x, cell.top() + 4 + fm.ascent(), text);
}

void ShowSprTools(int mode) {
    SprToolsMode = mode;
    // The window lives on the stack, so its destructor closes the book and saves the layout as
    // soon as showModal returns. An error from the constructor leaves this function.
    TfmSprTools window(mode);
    window.showModal();
}

}  // namespace gorn

/*
 * Builds and runs the region-choice window: a grid over the window's own K1REG table object shows
 * each region's name with its type abbreviation, its code, its GNINMB value and two marks,
 * installed (YES) and chosen (YES2INS). A single toggle (double click, Insert, Space, the toggle
 * buttons) posts YES2INS on the current row at once. The "all" buttons and the keypad's plus and
 * minus instead rewrite every row through the data module's region table and then refresh the
 * window's own table. "Выполнить" checks the classifier files for an import, or asks for
 * confirmation of a removal, and starts the job through ShowImpExec. The window then closes
 * whatever came of it.
 */
#include "kladr_region_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "align_text.h"
#include "cp1251_text.h"
#include "data_module.h"
#include "db_grid.h"
#include "db_grid_columns.h"
#include "dbe/file.h"
#include "design_style.h"
#include "error_box.h"
#include "kladr_job_window.h"
#include "pictures.h"
#include "question_dialog.h"
#include "table_keys.h"
#include "table_procedures.h"
#include "tags.h"
#include "warning_dialog.h"
#include "window_settings.h"

namespace gorn {

// Written by ShowImpKladr before the window is built, and read in formShow and runAction.
bool IsKladrImport = true;

namespace {

using namespace ui::colors;


// The two marks are the calculated fields' text, which drawCell compares back against them; each
// is five characters, as wide as the five blanks used for an unset flag.
const char* const kChosen = "!!!!!";
const char* const kInstalled = "*****";


// The K7SOCR abbreviation of a type code, looked up by CODEX in the data module's table,
// which is left on its own index; empty when the code is not there or the table is closed
// (the row calculation must not fail while the data service has the table closed), and
// left alone while the KLADR job behind its window is writing an abbreviation.
std::string abbreviationOf(dbe::Table& tip, const std::string& code) {
    if (tip.state() != dbe::TableState::Browse) return {};
    return dk::LookupByKey(tip, "CODEX", {{"CODE", code}}, 1);
}

// The path counts as existing when the case-insensitive resolution returns a non-empty path, so
// the lowercase names checked in runAction also match files such as Kladr.dbf.
bool fileExists(const std::string& path) {
    return !dbe::resolveCaseInsensitive(path).empty();
}

}  // namespace

TfmImpKladr::TfmImpKladr(dk::TdmGORN& dm, QWidget* owner)
    : ui::Form(owner), dlgOpnKladr(this), dm_(dm) {
    setObjectName(QStringLiteral("fmImpKladr"));
    setTag(222);
    setWindowTitle(QStringLiteral("Импорт классификатора адресов (КЛАДР ДОРТЕК)"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kNavy);
    setPalette(pal);
    setAutoFillBackground(true);
    setKeyPreview(true);

    // The data panel takes all spare width (stretch 1), and the operations panel stays 124 px wide
    // on the right.
    auto* rows = new QHBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    pnData = new QFrame(this);
    pnData->setObjectName(QStringLiteral("pnData"));
    pnOper = new QFrame(this);
    pnOper->setObjectName(QStringLiteral("pnOper"));
    pnOper->setFixedWidth(124);
    pnOper->setFrameStyle(QFrame::Panel | QFrame::Raised);
    rows->addWidget(pnData, 1);
    rows->addWidget(pnOper);

    auto* gridLayout = new QVBoxLayout(pnData);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    dbgImpKladr = new ui::DbGrid(pnData);
    dbgImpKladr->setObjectName(QStringLiteral("dbgImpKladr"));
    ui::setTag(dbgImpKladr, 0);
    gridLayout->addWidget(dbgImpKladr);
    dbgImpKladr->setFont(ui::pxFont("Arial", 13, false));
    // The row height is the font height plus 6, which leaves room for drawCell's baseline at top +
    // 4 + ascent.
    dbgImpKladr->verticalHeader()->setDefaultSectionSize(dbgImpKladr->fontMetrics().height() + 6);
    QPalette gp = dbgImpKladr->palette();
    gp.setColor(QPalette::Base, kNavy);
    gp.setColor(QPalette::Window, kNavy);
    gp.setColor(QPalette::Text, kAqua);
    dbgImpKladr->setPalette(gp);
    dbgImpKladr->setShowGrid(true);
    dbgImpKladr->setTitleFont(ui::pxFont("Arial", 13, true));

    // NameReg is 50 wide, matching the cut to 50 characters in NameReg.
    dbgImpKladr->addCalcField(QStringLiteral("NameReg"), 50, [this](dbe::Table& r) { return NameReg(r); });
    dbgImpKladr->addCalcField(QStringLiteral("YesC"), 5, &TfmImpKladr::YesC);
    dbgImpKladr->addCalcField(QStringLiteral("Yes2InsC"), 5, &TfmImpKladr::Yes2InsC);
    auto col = [](const char* field, const char* title, Qt::Alignment a, int width) {
        ui::DbColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.alignment = a;
        c.titleAlignment = Qt::AlignHCenter;
        c.titleColor = kSilver;
        c.titleFontColor = Qt::black;
        c.width = width;
        return c;
    };
    dbgImpKladr->setColumns({
        col("NameReg", "Наименование региона", Qt::AlignLeft, 316),
        col("KODREG", "Код", Qt::AlignHCenter, 23),
        col("GNINMB", "ГНИ", Qt::AlignHCenter, 64),
        col("YesC", "Установл.", Qt::AlignHCenter, 64),
        col("Yes2InsC", "Импорт", Qt::AlignHCenter, 64),
    });
    dbgImpKladr->setDrawCellHandler(
        [this](QPainter& p, const QRect& cell, int row, int column, ui::DbGrid::CellState st) {
            // Selected and focused are folded into one flag, so a focused cell is painted like the
            // selection and drives the toggle buttons.
            drawCell(p, cell, row, column, st.selected || st.focused);
        });
    // ui::guarded reports an error of the handler instead of letting it leave the slot;
    // bbnImpClick guards its own work.
    connect(dbgImpKladr, &ui::DbGrid::dblClick, this, [this] { ui::guarded([this] { dbgImpKladrDblClick(); }); });
    connect(dbgImpKladr, &ui::DbGrid::focusLost, this, [] { gorn::EndGridSearch(); });  // dbgImpKladrExit

    auto button = [this](const char* name, const char* caption, const char* hint, gorn::Glyph g, int top) {
        auto* b = new QPushButton(gorn::glyphIcon(g), QString::fromUtf8(caption), pnOper);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setFont(ui::pxFont("Arial", 13, false));
        b->setGeometry(8, top, 108, 30);
        return b;
    };
    // bbnEdit and bbnEdNot sit on the same spot (top 8). Only one is shown at a time, picked by
    // drawCell from the selected row, and both stay hidden until that row is painted.
    bbnEdit = button("bbnEdit", "Включить", "Включить для импорта", gorn::Glyph::Yes, 8);
    bbnEdNot = button("bbnEdNot", "Исключить", "Исключить из импорта", gorn::Glyph::No, 8);
    bbnSelAll = button("bbnSelAll", "Включ. все", "Включить все регионы для импорта", gorn::Glyph::Yes, 52);
    bbnUnSelAll = button("bbnUnSelAll", "Искл. все", "Исключить все регионы из импорта", gorn::Glyph::No, 88);
    bbnImp = button("bbnImp", "Выполнить", "Выполнить импорт", gorn::Glyph::KladrImport, 140);
    bbnExit = button("bbnExit", "Закрыть", "Закрыть список", gorn::Glyph::Exit, 184);
    bbnEdit->hide();
    bbnEdNot->hide();
    // Stays disabled until a region is chosen; formShow clears every choice, so each session
    // starts disabled.
    bbnImp->setEnabled(false);
    setCancelButton(bbnExit);
    for (QPushButton* b : {bbnEdit, bbnEdNot})
        connect(b, &QPushButton::clicked, this, [this] { ui::guarded([this] { dbgImpKladrDblClick(); }); });
    connect(bbnSelAll, &QPushButton::clicked, this, [this] { ui::guarded([this] { bbnSelAllClick(); }); });
    connect(bbnUnSelAll, &QPushButton::clicked, this, [this] { ui::guarded([this] { bbnUnSelAllClick(); }); });
    connect(bbnImp, &QPushButton::clicked, this, [this] { bbnImpClick(); });
    connect(bbnExit, &QPushButton::clicked, this, [this] { bbnExitClick(); });

    dlgOpnKladr.setTitle(QStringLiteral("Выбор файла классификатора"));
    dlgOpnKladr.setFileName(QStringLiteral("Kladr.dbf"));
    dlgOpnKladr.setFilter(QStringLiteral("Файлы КЛАДР (Kladr.dbf;Street.dbf)|Kladr.dbf;Street.dbf"));
    setDesignBounds(120, 90, 700, 460);

    // FormCreate
    tbReg.setDatabaseName("DK_S");
    tbReg.setTableName("K1REG");
    tbReg.setIndexName("NAMEX");
    tbReg.open();
    // Any move of the cursor ends a typing search in progress. The listener id is kept so the
    // destructor can remove it.
    scrollListener_ = tbReg.addListener([](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
        if (e == dbe::TableEvent::RecordMoved) gorn::EndGridSearch();  // tbRegAfterScroll
    });
    dbgImpKladr->setTable(&tbReg);
    dlgOpnKladr.setInitialDir(QFile::decodeName(QByteArray::fromStdString(dk::GetAliasPath("DK_S"))));
    dbgImpKladr->setFocus();
}

TfmImpKladr::~TfmImpKladr() {
    // Members are destroyed before the base form deletes its child widgets, so tbReg would go
    // before the grid that points at it. Detaching the grid and removing the listener first keeps
    // them from touching a destroyed table.
    dbgImpKladr->setTable(nullptr);
    tbReg.removeListener(scrollListener_);
}

std::string TfmImpKladr::NameReg(dbe::Table& row) {
    // The name, two spaces, then the abbreviation. For example, a 49-character name plus the two
    // spaces already makes 51 characters, so the cut to 50 drops the abbreviation and one space.
    std::string text = row.field("NAME").asString() + "  " +
                       abbreviationOf(dm_.tbTip, row.field("TIP").asString());
    if (text.size() > 50) text.resize(50);
    return text;
}

std::string TfmImpKladr::YesC(dbe::Table& row) {
    // Five blanks keep the column the same width whether the flag is set or not.
    return row.field("YES").asBoolean() ? kInstalled : "     ";
}

std::string TfmImpKladr::Yes2InsC(dbe::Table& row) {
    return row.field("YES2INS").asBoolean() ? kChosen : "     ";
}

void TfmImpKladr::formShow() {
    // The stored position and columns are loaded before the mode's titles and hints are applied,
    // so the titles set here win over the stored ones.
    gorn::LoadFormPos(this);
    gorn::DbGridColumns columns(*dbgImpKladr);
    gorn::LoadGridColumns(columns);
    if (!IsKladrImport) {
        setWindowTitle(QStringLiteral(
            "Удалаение записей из установленного классификатора адресов (КЛАДР ДОРТЕК)"));
        bbnEdNot->setToolTip(QStringLiteral("Исключить из удаления"));
        bbnEdit->setToolTip(QStringLiteral("Включить для удаления"));
        bbnSelAll->setToolTip(QStringLiteral("Включить все регионы для удаления"));
        bbnUnSelAll->setToolTip(QStringLiteral("Исключить все регионы из удаления"));
        bbnImp->setToolTip(QStringLiteral("Выполнить удаление записей"));
        bbnImp->setIcon(gorn::glyphIcon(gorn::Glyph::KladrRemove));
    }
    // The stored layout keeps the titles of the mode it was saved in: the choice column gets
    // the title of this window's mode, wherever the user moved it.
    const int choice = gorn::FindColumn(*dbgImpKladr, QStringLiteral("Yes2InsC"));
    if (choice >= 0) {
        ui::DbColumn c = dbgImpKladr->column(choice);
        c.title = IsKladrImport ? QStringLiteral("Импорт") : QStringLiteral("Удален.");
        dbgImpKladr->setColumn(choice, c);
    }
    // Clears the choices left from an earlier session and disables "Выполнить".
    SetAllRegions(false);
}

void TfmImpKladr::formClose(ui::CloseAction&) {
    // The table closes before the layout is saved; the scroll listener stays registered until the
    // destructor.
    tbReg.close();
    gorn::EndGridSearch();
    // A settings file that refuses the write is reported; the window closes all the same.
    ui::guarded([this] {
        gorn::DbGridColumns columns(*dbgImpKladr);
        gorn::SaveGridColumns(columns);
        gorn::SaveFormPos(this);
    });
}

void TfmImpKladr::SetAllRegions(bool value) {
    // The bookmark is of the window's table, which the loop does not move, because the writes go
    // through the data module's table.
    dbe::Bookmark at = tbReg.bookmark();
    {
        // With the window table's controls off, the grid does not repaint during the loop; the
        // repaint comes once, when this scope ends after the refresh.
        dbe::ControlsOff off(tbReg);
        dbe::Table& reg = dm_.tbReg;
        // On an empty table, isEmpty stops the loop before any edit.
        for (reg.first(); !reg.eof() && !reg.isEmpty(); reg.next()) {
            reg.edit();
            reg.field("YES2INS").setAsBoolean(value);
            reg.post();
        }
        // The button follows the value written, with no search of the rows.
        bbnImp->setEnabled(value);
        if (at.valid()) tbReg.gotoBookmark(at);
        // Re-reads the window's table so the grid shows the values posted through the data
        // module's table.
        tbReg.refresh();
    }
    dbgImpKladr->setFocus();
}

void TfmImpKladr::dbgImpKladrDblClick() {
    // A toggle on an empty list would append a record; the window adds none.
    if (!tbReg.active() || tbReg.isEmpty()) return;
    // The edit and post write the toggle at once; UpdateImpButton then recomputes the button from
    // the table itself.
    tbReg.edit();
    dbe::Field& chosen = tbReg.field("YES2INS");
    chosen.setAsBoolean(!chosen.asBoolean());
    tbReg.post();
    dbgImpKladr->setFocus();
    UpdateImpButton();
}

void TfmImpKladr::UpdateImpButton() {
    dbe::ControlsOff off(tbReg);
    const dbe::Bookmark at = tbReg.bookmark();
    // locate moves the cursor to the first chosen row. The bookmark brings it back, and the
    // controls being off keeps the jump off the screen. For example, when only the last region is
    // chosen, the cursor visits that row and then returns.
    const bool any = tbReg.locate("YES2INS", "T");
    if (at.valid()) tbReg.gotoBookmark(at);
    bbnImp->setEnabled(any);
}

void TfmImpKladr::bbnImpClick() {
    ui::guarded([this] { runAction(); });
    // This runs also when the dialog was cancelled, a check failed or runAction threw.
    setModalResult(ui::mrOk);  // whatever came of it, the window closes
}

void TfmImpKladr::runAction() {
    if (!IsKladrImport) {
        // A removal passes a blank folder to the job; only answer 1 starts it.
        if (gorn::AskQuestion(QStringLiteral("Вы уверены, что хотите удалить записи из классифи-"),
                              QStringLiteral("катора для отмеченных регионов?"),
                              QStringLiteral("Если уверены нажмите \"ДА\""), false) == 1)
            ShowImpExec(dm_, "", true);
        return;
    }
    if (!dlgOpnKladr.execute()) return;
    // Either file of the classifier names its folder.
    QString folder = QFileInfo(dlgOpnKladr.fileName()).absolutePath();
    // absolutePath has no trailing separator except for the root, so the root folder does not get
    // a second one.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const std::string dir = QFile::encodeName(folder).toStdString();
    if (!fileExists(dk::JoinPath(dir, "kladr.dbf"))) {
        gorn::ShowAhtung(QStringLiteral("Отсутствует файл классификатора (Kladr.dbf)"),
                         QStringLiteral("Импорт не возможен"));
        return;
    }
    // Without street.dbf the job runs only after a yes, and then with streets off.
    if (!fileExists(dk::JoinPath(dir, "street.dbf"))) {
        if (gorn::AskQuestion(QStringLiteral("На указанном пути отсутствует классифи-"),
                              QStringLiteral("катор улиц (файл street.dbf)"),
                              QStringLiteral("Улицы не будут импортированы.  Продолжать?"), false) == 1)
            ShowImpExec(dm_, dir, false);
        return;
    }
    ShowImpExec(dm_, dir, true);
}

bool TfmImpKladr::previewKey(QKeyEvent* e) {
    const int key = e->key();
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (key == Qt::Key_Escape) {
        // Escape is consumed here and goes through the exit button, the same path as a click.
        bbnExit->click();
        return true;
    }
    bool replaced = false;
    if (key == Qt::Key_Insert || key == Qt::Key_Space) {
        // The focused control gets Down arrow in place of the key: the grid moves on.
        ui::guarded([this] { dbgImpKladrDblClick(); });
        // Falls back to the window when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
        replaced = true;
    } else if (keypad && key == Qt::Key_Plus) {
        ui::guarded([this] { SetAllRegions(true); });
    } else if (keypad && key == Qt::Key_Minus) {
        ui::guarded([this] { SetAllRegions(false); });
    }
    // FormKeyPress: the typed character goes to the typing search.
    QChar typed = gorn::TypedChar(e);
    if (!typed.isNull() && tbReg.active()) {
        ui::guarded([&] {
            // The lambda captures typed by reference. When GridSearchKey2 leaves it null, the key
            // counts as used and the event is consumed.
            gorn::GridSearchKey2(typed, tbReg, *dbgImpKladr, QStringLiteral("NAME"),
                                 QStringLiteral("NameReg"), Qt::black, kYellow);
        });
        if (typed.isNull()) return true;
    }
    return replaced;
}

void TfmImpKladr::drawCell(QPainter& p, const QRect& cell, int row, int column, bool selected) {
    const ui::TableModel& m = *dbgImpKladr->dataModel();
    // The marks are read back from the calculated fields' text of the painted row, not from the
    // table's cursor row.
    const bool chosen = m.fieldText(row, QStringLiteral("Yes2InsC")) == kChosen;
    const bool installed = m.fieldText(row, QStringLiteral("YesC")) == kInstalled;
    QFont font = dbgImpKladr->font();
    QColor back = kNavy, text;
    if (selected) {
        back = kTeal;
        font.setBold(true);
        // Chosen wins over installed. A selected installed row is black on teal; unselected, it is
        // aqua on navy. Rows with neither flag are silver.
        text = chosen ? kYellow : installed ? QColor(Qt::black) : kSilver;
        // setVisible is called only when a button's state differs, so painting a row does not keep
        // re-showing the buttons.
        if (bbnEdNot->isHidden() != !chosen) bbnEdNot->setVisible(chosen);
        if (bbnEdit->isHidden() != chosen) bbnEdit->setVisible(!chosen);
    } else {
        text = chosen ? kYellow : installed ? kAqua : kSilver;
    }
    p.fillRect(cell, back);
    p.setFont(font);
    p.setPen(text);
    const QString s = dbgImpKladr->cellText(row, column);
    const QFontMetrics fm(font);
    const int x = ui::AlignTextX(cell, fm.horizontalAdvance(s), dbgImpKladr->column(column).alignment);
    // The text is aligned within the cell as the column says, and its baseline sits 4 px below the
    // cell top plus the ascent.
    p.drawText(x, cell.top() + 4 + fm.ascent(), s);
}

void ShowImpKladr(dk::TdmGORN& dm, bool isImport) {
    // Set before construction, since formShow and runAction read it.
    IsKladrImport = isImport;
    std::unique_ptr<TfmImpKladr> window;
    // A constructor failure is reported by guarded, and nothing is shown; otherwise the unique_ptr
    // destroys the window when showModal returns.
    if (!ui::guarded([&] { window = std::make_unique<TfmImpKladr>(dm); })) return;
    window->showModal();
}

}  // namespace gorn

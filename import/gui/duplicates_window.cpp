/*
 * Builds the shared duplicate-marking window and carries the marks from the user to the INCL field
 * of the duplicate rows. The constructor lays out the grid, the marking buttons, the record
 * buttons and the execute bar. It ties each button and its context-menu item to the same handler,
 * run through ui::guarded. Marking goes through SetIncl for one row and SetInclAll for every row;
 * CheckIncl then recounts the marks through qrCount and enables "Выполнить" only while a mark
 * exists. A subclass must call listenToTable once its table is set up, and stopListening before
 * that table is closed. drawCell colours each row by its mark.
 */
#include "duplicates_window.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "align_text.h"
#include "application.h"
#include "cp1251_text.h"
#include "design_style.h"
#include "engine_fields.h"
#include "error_box.h"
#include "find_dialog.h"
#include "grid_search.h"
#include "locate_by_prefix.h"
#include "pictures.h"
#include "question_dialog.h"
#include "table_dictionary.h"
#include "tags.h"
#include "text_procedures.h"
#include "warning_dialog.h"

namespace gorn {
namespace {

using namespace ui::colors;

const QColor kGray(128, 128, 128);
const QColor kFuchsia(255, 0, 255);
const QColor kBlue(0, 0, 255);

// Holds the busy cursor for its own lifetime. The destructor restores the default cursor even when
// the work in between throws. Copying is deleted so that one scope restores the cursor only once.
class Hourglass {
  public:
    Hourglass() { ui::setHourglassCursor(); }
    ~Hourglass() { ui::setDefaultCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace

DuplicatesWindow::DuplicatesWindow(dkimp::DuplicateTable which, QWidget* owner)
    : ui::Form(owner), which_(which) {
    // Key preview routes typed keys through previewKey before the focused grid sees them, so
    // typing drives the grid search.
    setKeyPreview(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(ui::pxFont("Arial", 12, false));
    // qrCount works on the same database name that the subclass tables use; SetMarkOfAll and
    // CountMarks run their statements through it.
    qrCount.setDatabaseName("DK_S");

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    rows->addLayout(top, 1);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    top->addLayout(left, 1);

    pnProp = new QFrame(this);
    pnProp->setObjectName(QStringLiteral("pnProp"));
    pnProp->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* gridBox = new QVBoxLayout(pnProp);
    gridBox->setContentsMargins(2, 2, 2, 2);
    grid = new ui::DbGrid(pnProp);
    grid->setFont(ui::pxFont("Arial", 12, false));
    grid->setTitleFont(ui::pxFont("Arial", 12, true));
    // The row height is the font height plus 8, which leaves room for the 4-pixel top offset that
    // drawCell uses for the text.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    QPalette gp = grid->palette();
    gp.setColor(QPalette::Base, kSilver);
    gp.setColor(QPalette::Window, kGray);
    gp.setColor(QPalette::Button, kGray);
    gp.setColor(QPalette::ButtonText, kSilver);
    gp.setColor(QPalette::Text, Qt::black);
    grid->setPalette(gp);
    grid->horizontalHeader()->setPalette(gp);
    grid->verticalHeader()->setPalette(gp);
    grid->setShowGrid(true);
    gridBox->addWidget(grid);
    left->addWidget(pnProp, 1);

    pnRec = new QFrame(this);
    pnRec->setObjectName(QStringLiteral("pnRec"));
    pnRec->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnRec->setFixedHeight(36);
    left->addWidget(pnRec);
    // Every button gets the same font, and its tooltip doubles as its status tip. The parent
    // decides which panel owns the button.
    auto button = [this](QWidget* parent, const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setStatusTip(b->toolTip());
        b->setFont(ui::pxFont("Arial", 12, false));
        return b;
    };
    // The tag picks the record window in bnImpClick: 1 for the imported record, 0 for the existing
    // one.
    bnImp = button(pnRec, "bnImp", "Импортирумая запись", "Импортируемая запись о даннике");
    bnImp->setGeometry(5, 4, 150, 27);
    ui::setTag(bnImp, 1);
    bnDk = button(pnRec, "bnDk", "Существующая запись ", "Существующая запись в БД \"Данника\"");
    // bnDk starts at the same spot as bnImp; placeExistingButton then moves it to the right edge
    // of pnRec.
    bnDk->resize(150, 27);
    bnDk->move(5, 4);
    ui::setTag(bnDk, 0);

    pnOper = new QFrame(this);
    pnOper->setObjectName(QStringLiteral("pnOper"));
    pnOper->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnOper->setFixedWidth(132);
    top->addWidget(pnOper);
    gbOper = new QGroupBox(QStringLiteral("Операции по виду"), pnOper);
    gbOper->setObjectName(QStringLiteral("gbOper"));
    gbOper->setGeometry(5, 4, 122, 238);
    lbAdd = new QLabel(QStringLiteral("  включения"), gbOper);
    lbAdd->setObjectName(QStringLiteral("lbAdd"));
    lbAdd->setGeometry(6, 14, 110, 16);
    // Pairs a pointer-to-member with each button's texts, so that one loop can create all six
    // group buttons and store each in its own field.
    struct Mark {
        QPushButton* DuplicatesWindow::*member;
        const char* name;
        const char* caption;
        const char* hint;
        Glyph glyph;
    };
    const Mark marks[] = {
        {&DuplicatesWindow::bbnReplAll, "bbnReplAll", "Заменить все",
         "Заменить импортируемыми записями записи в БД \"Данник\"", Glyph::Yes},
        {&DuplicatesWindow::bbnAddAll, "bbnAddAll", "Добавить все",
         "Добавить импортируемые записи  в  БД \"Данник\"", Glyph::Ok},
        {&DuplicatesWindow::bbnRepl, "bbnRepl", "Заменить", "Заменить данной записью запись в БД \"Данник\"",
         Glyph::Yes},
        {&DuplicatesWindow::bbnAdd, "bbnAdd", "Добавить", "Добавить данную запись в БД \"Данник\"", Glyph::Ok},
        {&DuplicatesWindow::bbnCancAll, "bbnCancAll", "Отмен. все вкл. ",
         "Снять все отметки о вкл. записей в БД \"Данник\"", Glyph::No},
        {&DuplicatesWindow::bbnCanc, "bbnCanc", "Отменить вкл. ", "Снять отметку о вкл. записи в БД \"Данник\"",
         Glyph::No},
    };
    // The buttons stack 33 pixels apart from y 36: 36, 69, 102, 135, 168 and 201. The last one
    // ends at 229, inside the group box's height of 238.
    int y = 36;
    for (const Mark& m : marks) {
        QPushButton* b = button(gbOper, m.name, m.caption, m.hint);
        b->setIcon(glyphIcon(m.glyph));
        b->setGeometry(6, y, 110, 28);
        y += 33;
        this->*m.member = b;
    }
    bbnFind = button(pnOper, "bbnFind", "Поиск", "Поиск в списке по фамилии");
    bbnFind->setGeometry(11, 252, 110, 28);

    pnExec = new QFrame(this);
    pnExec->setObjectName(QStringLiteral("pnExec"));
    pnExec->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnExec->setFixedHeight(40);
    rows->addWidget(pnExec);
    auto* exec = new QHBoxLayout(pnExec);
    exec->setContentsMargins(6, 5, 6, 5);
    OKBtn = button(pnExec, "OKBtn", "Выполнить", "Выполнить операции по включению-(Ctrl+Enter)");
    OKBtn->setIcon(glyphIcon(Glyph::Ok));
    OKBtn->setFixedSize(112, 28);
    // "Выполнить" stays disabled until CheckIncl finds a marked row.
    OKBtn->setEnabled(false);
    bbnCancel = button(pnExec, "bbnCancel", "Закрыть", "Закрыть форму без выполнения операций -(Esc)");
    bbnCancel->setIcon(glyphIcon(Glyph::Exit));
    bbnCancel->setFixedSize(112, 28);
    exec->addWidget(OKBtn);
    exec->addStretch(1);
    exec->addWidget(bbnCancel);
    setCancelButton(bbnCancel);
    // bbnCancel is both the cancel button (Esc) and a button that ends the window with mrCancel,
    // so the close question in closeQuery applies to it.
    setButtonResult(bbnCancel, ui::mrCancel);

    // The context menu holds every command of the buttons, with the shortcuts.
    pmFL = new QMenu(this);
    pmFL->setObjectName(QStringLiteral("pmFL"));
    auto item = [this](const char* name, const char* caption, QKeySequence key = {}) {
        QAction* a = pmFL->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        addAction(a);  // the shortcuts act while the menu is closed
        return a;
    };
    miReplAll = item("miReplAll", "Заменить все");
    miAddAll = item("miAddAll", "Добавить все");
    miRepl = item("miRepl", "Заменить", QKeySequence(Qt::Key_Insert));
    miAdd = item("miAdd", "Добавить", QKeySequence(Qt::ALT | Qt::Key_Insert));
    miCancAll = item("miCancAll", "Отменить все включения");
    miCanc = item("miCanc", "Отменить включение", QKeySequence(Qt::Key_Delete));
    pmFL->addSeparator();
    miFind = item("miFind", "&Поиск по фамилии", QKeySequence(Qt::Key_F7));
    pmFL->addSeparator();
    miExec = item("miExec", "Выполнить");
    // The first is the one the menu shows: "Ctrl+Enter".
    miExec->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    Exit = item("Exit", "Закрыть", QKeySequence(Qt::Key_Escape));

    // Connects a signal to a member handler and runs that handler inside ui::guarded, so the Qt
    // slot never calls the handler directly.
    auto bind = [this](auto* sender, auto signal, void (DuplicatesWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); });
    };
    // Each button and its menu item share one handler, so a click and a shortcut act the same way.
    for (auto [b, a, h] : {std::tuple{bbnReplAll, miReplAll, &DuplicatesWindow::bbnReplAllClick},
                           std::tuple{bbnAddAll, miAddAll, &DuplicatesWindow::bbnAddAllClick},
                           std::tuple{bbnRepl, miRepl, &DuplicatesWindow::bbnReplClick},
                           std::tuple{bbnAdd, miAdd, &DuplicatesWindow::bbnAddClick},
                           std::tuple{bbnCancAll, miCancAll, &DuplicatesWindow::bbnCancAllClick},
                           std::tuple{bbnCanc, miCanc, &DuplicatesWindow::bbnCancClick},
                           std::tuple{bbnFind, miFind, &DuplicatesWindow::bbnFindClick},
                           std::tuple{OKBtn, miExec, &DuplicatesWindow::OKBtnClick}}) {
        bind(b, &QPushButton::clicked, h);
        bind(a, &QAction::triggered, h);
    }
    // Exit only sets mrCancel; because the result is not mrOk, closeQuery still asks before the
    // window closes.
    connect(Exit, &QAction::triggered, this, [this] { setModalResult(ui::mrCancel); });
    for (QPushButton* b : {bnImp, bnDk})
        connect(b, &QPushButton::clicked, this, [this, b] { ui::guarded([this, b] { bnImpClick(b); }); });
    // A double click removes the mark of a marked row (see dbgDublDblClick).
    connect(grid, &ui::DbGrid::dblClick, this, [this] { ui::guarded([this] { dbgDublDblClick(); }); });
    // When the grid loses focus, any typing search in progress ends.
    connect(grid, &ui::DbGrid::focusLost, this, [] { EndGridSearch(); });
    connect(grid, &ui::DbGrid::columnMoved, this,
            [this](int from, int to) { ui::guarded([&] { gridColumnMoved(from, to); }); });
    grid->setDrawCellHandler([this](QPainter& p, const QRect& cell, int row, int column, ui::DbGrid::CellState st) {
        drawCell(p, cell, row, column, st);
    });

    FindDlg = new ui::FindDialog(this);
    FindDlg->setObjectName(QStringLiteral("FindDlg"));
    FindDlg->setDirectionShown(true);
    FindDlg->setDown(true);
    FindDlg->setMatchCaseShown(false);
    FindDlg->setWholeWordShown(false);
    connect(FindDlg, &ui::FindDialog::findRequested, this, [this] { FindDlgFind(); });
}

// Removing the listener here is harmless if a subclass already did it, because stopListening
// clears listened_.
DuplicatesWindow::~DuplicatesWindow() { stopListening(); }

// The title is always centred in the grid's title colours; only the field, the title text, the
// width and the data alignment vary.
ui::DbColumn DuplicatesWindow::gridColumn(const char* field, const char* title, int width, Qt::Alignment align) {
    ui::DbColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.alignment = align;
    c.titleAlignment = Qt::AlignHCenter;
    c.titleColor = kGray;
    c.titleFontColor = kSilver;
    return c;
}

// Adds every field of the named dictionary table to t, each with the engine value type of its
// definition type.
void DuplicatesWindow::declareFields(dbe::Table& t, const char* dictionaryName) {
    for (const dbe::FieldDef& f : dk::EngineFieldDefs(*dk::FindTableDef(dictionaryName)))
        t.addField(f.name, dbe::valueTypeOf(f.type));
}

// Uses the wider of the two: fieldSize digit widths plus 4, or the bold title plus 6. For example,
// with fieldSize 1, a '0' 7 pixels wide and a 28-pixel title, the width is max(11, 34) = 34.
int DuplicatesWindow::defaultColumnWidth(const QString& title, int fieldSize) const {
    const QFontMetrics cells(grid->font());
    const QFontMetrics titles(ui::pxFont("Arial", 12, true));
    return std::max(fieldSize * cells.horizontalAdvance(QLatin1Char('0')) + 4, titles.horizontalAdvance(title) + 6);
}

// Remembers which table it listens to, so that stopListening removes the listener from that same
// table. Only RecordMoved events reach afterScroll.
void DuplicatesWindow::listenToTable() {
    listened_ = &dupTable();
    scrollListener_ = listened_->addListener([this](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
        if (e == dbe::TableEvent::RecordMoved) afterScroll();
    });
}

void DuplicatesWindow::stopListening() {
    if (listened_) listened_->removeListener(scrollListener_);
    listened_ = nullptr;
}

void DuplicatesWindow::afterScroll() {
    EndGridSearch();
    // The record windows follow the current row only while the grid has focus.
    if (grid->hasFocus()) ui::guarded([this] { refreshRecordWindows(); });
}

void DuplicatesWindow::SetInclAll(dkimp::Mark mark) {
    // The busy cursor stays up during the statement and the refresh.
    Hourglass busy;
    dkimp::SetMarkOfAll(qrCount, which_, mark);
    // The refresh makes the grid show the INCL values that were written outside the table.
    dupTable().refresh();
}

void DuplicatesWindow::SetIncl(dkimp::Mark mark) {
    dbe::Table& t = dupTable();
    if (!t.active() || t.isEmpty()) return;  // an edit would append a row
    t.edit();
    t.field("INCL").setAsString(dkimp::MarkText(mark));
    t.post();
}

// Counts the marks in the database rather than in the grid. The result both sets the button and is
// returned to OKBtnClick.
bool DuplicatesWindow::CheckIncl() {
    const bool any = dkimp::CountMarks(qrCount, which_) > 0;
    OKBtn->setEnabled(any);
    grid->setFocus();
    return any;
}

// The grid gets focus again so the keyboard keeps working in it after a button click.
void DuplicatesWindow::markAll(dkimp::Mark mark) {
    SetInclAll(mark);
    CheckIncl();
    grid->setFocus();
}

void DuplicatesWindow::markCurrent(dkimp::Mark mark) {
    SetIncl(mark);
    CheckIncl();
}

// With every mark removed there is nothing to count, so the button is disabled directly and
// CheckIncl is skipped.
void DuplicatesWindow::bbnCancAllClick() {
    SetInclAll(dkimp::Mark::None);
    OKBtn->setEnabled(false);
    grid->setFocus();
}

void DuplicatesWindow::dbgDublDblClick() {
    dbe::Table& t = dupTable();
    // Only a row whose INCL is not blank loses its mark; a double click on an unmarked or empty
    // grid does nothing.
    if (t.active() && !t.isEmpty() && !dk::IsBlank(t.field("INCL").asString())) bbnCancClick();
}

void DuplicatesWindow::bbnFindClick() { FindDlg->execute(); }

void DuplicatesWindow::FindDlgFind() {
    const QString text = FindDlg->findText();
    // A prefix search on the subclass's surname field, in the direction chosen in the dialog. A
    // failure shows a notice with the text that was sought.
    if (!LocateByPrefix(dupTable(), surnameField(), text, FindDlg->down()))
        ShowAhtung(QStringLiteral("Значение ") + text, QStringLiteral("Не найдено"));
}

void DuplicatesWindow::OKBtnClick() {
    // The record windows close before the run starts.
    closeRecordWindows();
    runInclusion();
    // If marks remain after the run, the window stays open with "Выполнить" enabled; otherwise it
    // closes with mrOk and skips the close question.
    if (!CheckIncl()) setModalResult(ui::mrOk);
}

void DuplicatesWindow::bnImpClick(QObject* sender) { showRecordWindow(ui::tagOf(sender)); }

bool DuplicatesWindow::closeQuery() {
    // A window closing with mrOk passes without a question. Any other close asks first, and a
    // refusal returns focus to the grid.
    if (modalResult() == ui::mrOk) return true;
    if (AskQuestion(QString(), QStringLiteral("Вы действительно хотите закрыть форму?"), QString(), false) ==
        ui::mrOk)
        return true;
    grid->setFocus();
    return false;
}

bool DuplicatesWindow::previewKey(QKeyEvent* e) {
    // FormKeyPress: every typed character goes to the grid search first.
    QChar typed = TypedChar(e);
    // Returning false lets the key through when it is not a character or the table is not open.
    if (typed.isNull() || !dupTable().active()) return false;
    typedKey(typed);
    // typedKey takes the character by reference. The key counts as consumed only when typedKey has
    // cleared it to null.
    return typed.isNull();
}

bool DuplicatesWindow::event(QEvent* e) {
    // The base class handles the event first; focus moves to the grid only after that.
    const bool done = ui::Form::event(e);
    if (e->type() == QEvent::WindowActivate) grid->setFocus();  // FormActivate
    return done;
}

void DuplicatesWindow::contextMenuEvent(QContextMenuEvent* e) { pmFL->exec(e->globalPos()); }

// Keeps bnDk at the right edge of pnRec when the width changes.
void DuplicatesWindow::resizeEvent(QResizeEvent* e) {
    ui::Form::resizeEvent(e);
    placeExistingButton();
}

void DuplicatesWindow::placeExistingButton() {
    // Puts bnDk 5 pixels from the right edge of pnRec. For example, a 400-pixel-wide pnRec gives
    // 400 − 150 − 5 = 245. The button moves only when its x differs.
    const int left = pnRec->width() - bnDk->width() - 5;
    if (bnDk->x() != left) bnDk->move(left, bnDk->y());
}

void DuplicatesWindow::drawCell(QPainter& p, const QRect& cell, int row, int column,
                                ui::DbGrid::CellState st) {
    QFont font = grid->font();
    QColor back = kSilver;
    if (st.selected || st.focused) {
        back = Qt::white;
        font.setBold(true);
    }
    // Each cell reads its row's INCL text and turns it into a mark after converting the text to
    // cp1251, so every cell of a row gets the same colour.
    const dkimp::Mark mark = dkimp::MarkOf(ui::toCp1251(grid->fieldText(row, QStringLiteral("INCL"))));
    // The pen sets only the text colour; fillRect paints with the background colour it is given.
    p.setPen(mark == dkimp::Mark::Add ? kBlue : mark == dkimp::Mark::Replace ? kFuchsia : QColor(Qt::black));
    p.fillRect(cell, back);
    p.setFont(font);
    const QString text = grid->cellText(row, column);
    const QFontMetrics fm(font);
    const int x = ui::AlignTextX(cell, fm.horizontalAdvance(text), grid->column(column).alignment);
    // The text sits 4 pixels below the cell top, matching the extra row height set in the
    // constructor.
    p.drawText(x, cell.top() + 4 + fm.ascent(), text);
    // bnDk is also re-placed on every cell drawn, which keeps it at the right edge even without a
    // resize event.
    placeExistingButton();
}

}  // namespace gorn

/*
 * Builds two windows that each show one income statement through data-bound edits, with identical
 * controls: the imported statement and the existing one. bindRecord points every DbEdit at a table
 * by the field name kept in its "field" property. ShowRecord runs on show and whenever the
 * duplicate window refreshes the record windows. It sets the month buttons from MES and paints the
 * name, period and income captions by their checks. The main panel is disabled, and palettes are
 * set for every colour group, so the disabled controls keep their look.
 */
#include "statement_record_windows.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include "cp1251_text.h"
#include "db_edit.h"
#include "dbe/table.h"
#include "design_style.h"
#include "error_box.h"
#include "person_checks.h"
#include "pictures.h"
#include "record_captions.h"
#include "window_settings.h"

namespace gorn {

TfmSvedRecI* fmSvedRecI = nullptr;
TfmSvedRecS* fmSvedRecS = nullptr;

namespace {

using namespace ui::colors;

const QColor kMaroon(128, 0, 0);
const QColor kGray(128, 128, 128);

const char* const kMonthNames[12] = {"Янв.", "Фев.", "Март", "Апр.", "Май", "Июнь",
                                     "Июль", "Авг.", "Сен.", "Окт.", "Ноя.", "Дек."};
// The captions of the three sum rows, matched row by row with kSumFields.
const char* const kRowNames[3] = {"6.1.СГД", "6.2.Коэф. и надб.", "6.3.Мат. выгода "};
// The sums of the three rows, in the columns of the lower header after "Реквизит суммы".
const char* const kSumFields[3][6] = {
    {"SGDSUM", "OBLAGSUM", "ISCHDOHSUM", "UDSUM", "ISDOHSUMR", "UDSUMR"},
    {"KOEFSUM", "KOEFOBL", "ISCHKOESUM", "KOEFUD", "ISKOESUMR", "KOEFUDR"},
    {"TOTSUMMAT", "OBLSUMMAT", "ISCHSUMMAT", "UDSUMMAT", "ISSUMMATR", "UDSUMMATR"},
};

constexpr int kRowCaptionWidth = 108;
constexpr int kSumWidth = 68;
constexpr int kLineHeight = 20;

void setAllGroups(QPalette& p, QPalette::ColorRole role, const QColor& c) {
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(g, role, c);
}

// The edit's name is "dbe" plus the field. The field is stored as a property that bindRecord reads
// back.
ui::DbEdit* valueEdit(QWidget* parent, const QString& field, const QRect& at) {
    auto* e = new ui::DbEdit(parent);
    e->setObjectName(QStringLiteral("dbe") + field);
    e->setProperty("field", field);
    e->setGeometry(at);
    QPalette p = e->palette();
    setAllGroups(p, QPalette::Base, kSilver);
    setAllGroups(p, QPalette::Text, Qt::black);
    e->setPalette(p);
    return e;
}

QLabel* label(QWidget* parent, const char* name, const char* text, const QRect& at, bool teal) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    // the captions lie on a disabled panel: they keep their colours there
    QPalette p = l->palette();
    setAllGroups(p, QPalette::WindowText, Qt::black);
    l->setPalette(p);
    // Teal labels fill their background, so the palette is applied again after the Window colour
    // is added.
    if (teal) {
        setAllGroups(p, QPalette::Window, kTeal);
        l->setPalette(p);
        l->setAutoFillBackground(true);
        l->setAlignment(Qt::AlignCenter);
    }
    return l;
}

// The title is painted through PaintCaption; CheckPeriod and CheckSovDoh later repaint it white or
// maroon.
QGroupBox* greyGroup(QWidget* parent, const char* name, const char* title, const QRect& at) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(at);
    QPalette p = g->palette();
    setAllGroups(p, QPalette::Window, kGray);
    g->setPalette(p);
    g->setAutoFillBackground(true);
    PaintCaption(g, Qt::white);
    return g;
}

// The model has no rows and only carries the section labels. Sections are fixed and sized by the
// constructor. The width is 108 + 2 + 68 + 2 + 5 × 69 = 525.
QHeaderView* header(QWidget* parent, const char* name, const QStringList& sections, int top) {
    auto* model = new QStandardItemModel(0, int(sections.size()), parent);
    model->setHorizontalHeaderLabels(sections);
    auto* h = new QHeaderView(Qt::Horizontal, parent);
    h->setObjectName(QString::fromLatin1(name));
    h->setModel(model);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setHighlightSections(false);
    QPalette p = h->palette();
    setAllGroups(p, QPalette::ButtonText, Qt::black);
    h->setPalette(p);
    h->setGeometry(4, top, kRowCaptionWidth + 2 + kSumWidth + 2 + 5 * (kSumWidth + 1), 18);
    return h;
}

// A missing, closed or empty table counts as 0, so the checks treat no record as no sums.
double valueOf(dbe::Table* t, const char* field) {
    if (!t || !t->active() || t->isEmpty()) return 0;
    return t->field(field).asFloat();
}

}  // namespace

// Only the public constructor registers fmSvedRecI and restores the position; the derived window
// uses the protected one.
TfmSvedRecI::TfmSvedRecI(QWidget* owner) : TfmSvedRecI(owner, true) {
    fmSvedRecI = this;
    LoadFormPos(this);
}

TfmSvedRecI::TfmSvedRecI(QWidget* owner, bool)
    : ui::Form(owner, ui::kNonModalWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmSvedRecI"));
    setWindowTitle(QStringLiteral("Импортируемая запись сведений о доходах"));
    setFont(ui::pxFont("Arial", 12, false));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);

    pnMain = new QFrame(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnMain->setGeometry(2, 2, 550, 262);

    Panel1 = new QFrame(pnMain);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(2, 2, 546, 74);
    lbIdDok = label(Panel1, "lbIdDok", "№ справки о доходах:", {6, 8, 124, 16}, false);
    dbeIdDok = valueEdit(Panel1, QStringLiteral("IDDOK"), {130, 5, 68, kLineHeight});
    lbFio = label(Panel1, "lbFio", "Фамилия И.О.:", {208, 8, 84, 16}, false);
    dbeFIO = valueEdit(Panel1, QStringLiteral("FIO"), {292, 5, 200, kLineHeight});
    dbeFIO->setObjectName(QStringLiteral("dbeFIO"));
    lbDs = label(Panel1, "lbDs", "Дата сведений:", {6, 40, 124, 16}, false);
    dbeDSved = valueEdit(Panel1, QStringLiteral("DSVED"), {130, 37, 76, kLineHeight});

    pnPer = new QFrame(Panel1);
    pnPer->setObjectName(QStringLiteral("pnPer"));
    pnPer->setGeometry(214, 28, 328, 44);
    QPalette pp = pnPer->palette();
    setAllGroups(pp, QPalette::Window, kGray);
    pnPer->setPalette(pp);
    pnPer->setAutoFillBackground(true);
    gbPer = greyGroup(pnPer, "gbPer", "Налогооблагаемый период", {2, 0, 324, 43});
    gbPer->setToolTip(QStringLiteral("Для ускорения выбора нажмите кнопку мыши"));
    gbPer->setStatusTip(gbPer->toolTip());
    const char* const roman[12] = {"sbnI",   "sbnII", "sbnIII", "sbnIV", "sbnV",  "sbnVI",
                                   "sbnVII", "sbnVIII", "sbnIX", "sbnX", "sbnXI", "sbnXII"};
    for (int i = 0; i < 12; ++i) {
        auto* b = new QToolButton(gbPer);
        b->setObjectName(QString::fromLatin1(roman[i]));
        // The text is the month number, which ShowMonths reads back as the index into MES.
        b->setText(QString::number(i + 1));
        b->setCheckable(true);
        // Buttons are 26 apart; button 12 starts at 6 + 11 × 26 = 292.
        b->setGeometry(6 + i * 26, 17, 24, 20);
        sbnMonths[size_t(i)] = b;
        PaintMonthButton(b);
    }

    gbSovDoh = greyGroup(pnMain, "gbSovDoh", "Совокупный доход по месяцам", {2, 78, 546, 66});
    // the captions as narrow as the longest month name, so that a monthly sum of five places
    // before the comma is seen whole
    for (int i = 0; i < 12; ++i) {
        // Two rows of six months. For example, i = 7 gives x = 95 and y = 40. The 33-wide caption
        // plus the 55-wide edit at x + 34 fill the 89-pixel step.
        const int x = 6 + (i % 6) * 89, y = 17 + (i / 6) * 23;
        const QString f = QStringLiteral("SOVDOH%1").arg(i + 1);
        lbMonths[size_t(i)] = label(gbSovDoh, "", kMonthNames[i], {x, y, 33, kLineHeight}, true);
        lbMonths[size_t(i)]->setObjectName(QStringLiteral("lb") + f);
        dbeSovDoh[size_t(i)] = valueEdit(gbSovDoh, f, {x + 34, y, 55, kLineHeight});
    }

    gbIspNO = greyGroup(pnMain, "gbIspNO", "Исполнение налоговых обязательств", {2, 146, 546, 114});
    hcRecvUp = header(gbIspNO, "hcRecvUp",
                      {QString(), QStringLiteral("Сумма дохода"), QStringLiteral("Налог в Фед.бюджет"),
                       QStringLiteral("Налог в регион. бюджет")},
                      14);
    hcIspNalOb = header(gbIspNO, "hcIspNalOb",
                        {QStringLiteral("Реквизит суммы"), QStringLiteral("Общая"), QStringLiteral("Облаг."),
                         QStringLiteral("Исчисл."), QStringLiteral("Удерж."), QStringLiteral("Исчисл."),
                         QStringLiteral("Удерж.")},
                        32);
    int y = 50;
    for (int r = 0; r < 3; ++r, y += kLineHeight + 1) {
        lbRows[size_t(r)] = label(gbIspNO, "", kRowNames[r], {4, y, kRowCaptionWidth, kLineHeight}, true);
        lbRows[size_t(r)]->setObjectName(QStringLiteral("lbRow%1").arg(r + 1));
        lbRows[size_t(r)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The first sum starts at 114, followed by a 2-pixel gap and then 1-pixel gaps, so the six
        // columns start at 114, 184, 253 and onward up to 460.
        int x = 4 + kRowCaptionWidth + 2;
        for (int c = 0; c < 6; ++c) {
            dbeSums[size_t(r)][size_t(c)] = valueEdit(gbIspNO, QString::fromLatin1(kSumFields[r][c]),
                                                      {x, y, kSumWidth, kLineHeight});
            x += kSumWidth + (c == 0 ? 2 : 1);
        }
    }
    // The lower header follows the columns below it, the upper one spans pairs of them.
    const int lower[7] = {kRowCaptionWidth + 2, kSumWidth + 2, kSumWidth + 1, kSumWidth + 1,
                          kSumWidth + 1,        kSumWidth + 1, kSumWidth + 1};
    // The lower sections equal each column plus its gap, so each heading lies over its edits. For
    // example, 110 + 70 = 180 puts "Облаг." at 184.
    for (int i = 0; i < 7; ++i) hcIspNalOb->resizeSection(i, lower[i]);
    hcRecvUp->resizeSection(0, lower[0]);
    // Each upper section spans two lower ones; "Сумма дохода" is 70 + 69 = 139 wide.
    hcRecvUp->resizeSection(1, lower[1] + lower[2]);
    hcRecvUp->resizeSection(2, lower[3] + lower[4]);
    hcRecvUp->resizeSection(3, lower[5] + lower[6]);
    // Disabling the panel makes every edit and month button read-only.
    pnMain->setEnabled(false);

    OKBtn = new QPushButton(glyphIcon(Glyph::Ok), QStringLiteral("&Закрыть"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Закрыть форму-(Esc)"));
    OKBtn->setStatusTip(OKBtn->toolTip());
    OKBtn->setGeometry(229, 268, 96, 26);
    setCancelButton(OKBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] { close(); });  // OKBtnClick: hides

    // The design size counts in a frame; whatever frame the window gets, what it shows fits.
    setMinimumSize(pnMain->geometry().right() + 3, OKBtn->geometry().bottom() + 4);
    setDesignBounds(173, 123, 562, 297);
}

TfmSvedRecI::~TfmSvedRecI() {
    // Unbinds first, so no edit still refers to a table while the window is torn down.
    bindRecord(nullptr);
    ui::guarded([this] { SaveFormPos(this); });
    if (fmSvedRecI == this) fmSvedRecI = nullptr;
}

void TfmSvedRecI::bindRecord(dbe::Table* statement) {
    rec_ = statement;
    // Passing nullptr unbinds every edit; rec_ keeps the table for the checks.
    for (ui::DbEdit* e : findChildren<ui::DbEdit*>()) e->bind(statement, e->property("field").toString());
}

void TfmSvedRecI::formShow() { ShowRecord(); }

// Nothing happens while hidden. ShowMonths runs before CheckPeriod because the period check reads
// the button states it sets.
void TfmSvedRecI::ShowRecord() {
    if (!isVisible()) return;
    ShowMonths(rec_, gbPer);
    // the statement's own value: the edit may not have followed the move yet
    const bool have = rec_ && rec_->active() && !rec_->isEmpty();
    dk::CheckNameText(have ? rec_->field("FIO").asString() : std::string(), dk::kCheckExpected,
                      CaptionPainterOf(lbFio));
    CheckPeriod(rec_, gbPer);
    CheckSovDoh(rec_, gbSovDoh);
}

void TfmSvedRecI::ShowMonths(dbe::Table* t, QGroupBox* months) {
    const bool have = t && t->active() && !t->isEmpty();
    // Character n-1 of MES set to '1' checks month n. For example, "110000000000" checks January
    // and February. Months beyond the string's length stay unchecked.
    const std::string mes = have ? t->field("MES").asString() : std::string();
    const QList<QToolButton*> buttons = months->findChildren<QToolButton*>();
    for (QToolButton* b : buttons) {
        const size_t n = size_t(b->text().toInt());  // 1 to 12
        b->setChecked(n >= 1 && n <= mes.size() && mes[n - 1] == '1');
        PaintMonthButton(b);
    }
}

void TfmSvedRecI::PaintMonthButton(QToolButton* b) {
    QPalette p = b->palette();
    setAllGroups(p, QPalette::ButtonText, b->isChecked() ? QColor(Qt::black) : kGray);
    b->setPalette(p);
    QFont f = b->font();
    f.setBold(b->isChecked());
    b->setFont(f);
}

// Passes when any month is checked or the TOTSUMMAT sum is non-zero. The title is white on a pass
// and maroon otherwise.
bool TfmSvedRecI::CheckPeriod(dbe::Table* t, QGroupBox* period) {
    bool pass = false;
    for (QToolButton* b : period->findChildren<QToolButton*>()) pass = pass || b->isChecked();
    if (!pass) pass = valueOf(t, "TOTSUMMAT") != 0;
    PaintCaption(period, pass ? QColor(Qt::white) : kMaroon);
    return pass;
}

bool TfmSvedRecI::CheckSovDoh(dbe::Table* t, QGroupBox* income) {
    bool pass = false;
    // Stops at the first non-zero monthly sum; TOTSUMMAT is the fallback, as in CheckPeriod.
    for (int n = 1; n <= 12 && !pass; ++n)
        pass = valueOf(t, QStringLiteral("SOVDOH%1").arg(n).toLatin1().constData()) != 0;
    if (!pass) pass = valueOf(t, "TOTSUMMAT") != 0;
    PaintCaption(income, pass ? QColor(Qt::white) : kMaroon);
    return pass;
}

// The same controls as the imported window, with its own name, title, design place and global. The
// object name is set before LoadFormPos.
TfmSvedRecS::TfmSvedRecS(QWidget* owner) : TfmSvedRecI(owner, true) {
    setObjectName(QStringLiteral("fmSvedRecS"));
    setWindowTitle(QStringLiteral("Запись сведений о доходах в БД \"Данника\""));
    setDesignBounds(165, 129, 562, 297);
    OKBtn->setFocus();
    fmSvedRecS = this;
    LoadFormPos(this);
}

TfmSvedRecS::~TfmSvedRecS() {
    // Clears only its own global; the base destructor unbinds the edits and stores the position.
    if (fmSvedRecS == this) fmSvedRecS = nullptr;
}

}  // namespace gorn

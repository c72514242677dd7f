/*
 * Two read-only windows that each show one person. The base window fills its edits from a
 * PersonView and paints each caption black or red by its check. The derived window reuses the same
 * controls and showPerson, but takes its person from the list table instead of the duplicate row.
 * The imported window reads the current row of fmSpisDbl's duplicate table. The list window finds
 * the row's NOM in dm_.tbSpisok, which is open on NomX only while that window is visible.
 * PersonViewOf turns the current row of either table into the strings that showPerson checks and
 * displays.
 */
#include "person_record_windows.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "cp1251_text.h"
#include "data_module.h"
#include "date_text.h"
#include "dbe/date.h"
#include "dbe/table.h"
#include "design_style.h"
#include "error_box.h"
#include "person_checks.h"
#include "person_duplicates_window.h"
#include "person_texts.h"
#include "pictures.h"
#include "record_captions.h"
#include "table_keys.h"
#include "text_procedures.h"
#include "window_settings.h"

namespace gorn {

// Set only by the public TfmIFLData constructor; the protected constructor leaves it alone, so
// building the list window does not overwrite it.
TfmIFLData* fmIFLData = nullptr;
TfmSFLData* fmSFLData = nullptr;

namespace {

using namespace ui::colors;

// The text is forced to black in all three colour groups, so the read-only value never shows in a
// greyed colour.
QLineEdit* valueEdit(QWidget* parent, const char* name, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setGeometry(x, y, w, 20);
    QPalette p = e->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Text, Qt::black);
    e->setPalette(p);
    return e;
}

// adjustSize makes the label exactly as wide as its text; only the top-left corner is placed.
QLabel* caption(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A titled group holding one edit across its width.
QGroupBox* group(QWidget* parent, const char* name, const char* title, const QRect& at) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(at);
    return g;
}

// The tables hold Windows-1251 bytes; every value passes through this before it reaches a control.
QString text(const std::string& s) { return ui::fromCp1251(s); }

}  // namespace

// Builds the controls through the protected constructor, then does what only the imported window
// does. LoadFormPos runs after setDesignBounds there, so a stored position takes over from the
// design place.
TfmIFLData::TfmIFLData(dk::TdmGORN& dm, QWidget* owner) : TfmIFLData(dm, owner, true) {
    // FormCreate
    fmIFLData = this;
    LoadFormPos(this);
}

// The bool only selects this overload; its value is never read.
TfmIFLData::TfmIFLData(dk::TdmGORN& dm, QWidget* owner, bool)
    : ui::Form(owner, ui::kNonModalWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      dm_(dm) {
    setObjectName(QStringLiteral("fmIFLData"));
    setTag(11);
    setWindowTitle(QStringLiteral("Импортируемая запись данника"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(ui::pxFont("Arial", 12, false));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->setSpacing(6);
    pnMain = new QFrame(this);
    pnMain->setObjectName(QStringLiteral("pnMain"));
    pnMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnMain->setMinimumSize(396, 274);
    // Stretch factor 1 lets the panel take any extra height, so the button stays at the bottom.
    layout->addWidget(pnMain, 1);

    gbFam = group(pnMain, "gbFam", " Фамилия ", {6, 2, 146, 44});
    edFam = valueEdit(gbFam, "edFam", 6, 18, 134);
    gbName = group(pnMain, "gbName", " Имя ", {156, 2, 112, 44});
    edName = valueEdit(gbName, "edName", 6, 18, 100);
    gbOtc = group(pnMain, "gbOtc", " Отчество ", {272, 2, 118, 44});
    edOtc = valueEdit(gbOtc, "edOtc", 6, 18, 106);

    lbINN = caption(pnMain, "lbINN", "ИНН:", 8, 55);
    edINN = valueEdit(pnMain, "edINN", 36, 52, 96);
    lbGNI = caption(pnMain, "lbGNI", "Код ГНИ:", 140, 55);
    edGNI = valueEdit(pnMain, "edGNI", 194, 52, 40);
    lbTabNom = caption(pnMain, "lbTabNom", "Таб. Номер:", 242, 55);
    edTabNom = valueEdit(pnMain, "edTabNom", 310, 52, 80);
    lbDateBorn = caption(pnMain, "lbDateBorn", "Дата рождения:", 8, 81);
    edBornDate = valueEdit(pnMain, "edBornDate", 96, 78, 76);

    gbDoc = group(pnMain, "gbDoc", "Документ, удостоверяющий личность", {6, 102, 384, 44});
    edUdLich = valueEdit(gbDoc, "edUdLich", 6, 18, 372);

    lbJobStatus = caption(pnMain, "lbJobStatus", "Место работы:", 8, 155);
    edJobStatus = valueEdit(pnMain, "edJobStatus", 92, 152, 92);
    lbStatus = caption(pnMain, "lbStatus", "Статус:", 200, 155);
    edStatus = valueEdit(pnMain, "edStatus", 246, 152, 92);
    lbCountry1 = caption(pnMain, "lbCountry1", "Страна прожива-", 8, 176);
    lbCountry2 = caption(pnMain, "lbCountry2", "ния нерезидента:", 8, 189);
    edCountry = valueEdit(pnMain, "edCountry", 108, 180, 282);

    gbAdres = group(pnMain, "gbAdres", "Адрес постоянного места жительства", {6, 206, 384, 64});
    gbAdres->setFont(ui::pxFont("Arial Cyr", 13, false));
    memAdres = new QPlainTextEdit(gbAdres);
    memAdres->setObjectName(QStringLiteral("memAdres"));
    memAdres->setReadOnly(true);
    memAdres->setFont(ui::pxFont("Arial Cyr", 13, false));
    // Without wrapping, each line that ShowAddress produced stays on one line of the memo.
    memAdres->setLineWrapMode(QPlainTextEdit::NoWrap);
    memAdres->setGeometry(6, 18, 372, 42);
    QPalette mp = memAdres->palette();
    mp.setColor(QPalette::Text, Qt::black);
    memAdres->setPalette(mp);

    OKBtn = new QPushButton(glyphIcon(Glyph::Ok), QStringLiteral("&Закрыть"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Закрыть форму-(Esc)"));
    OKBtn->setStatusTip(OKBtn->toolTip());
    OKBtn->setFixedSize(96, 27);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    // The same button is the default and the cancel button, so both Enter and Esc close the
    // window.
    setDefaultButton(OKBtn);
    setCancelButton(OKBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] { close(); });  // hides

    setDesignBounds(200, 108, 412, 347);
}

TfmIFLData::~TfmIFLData() {
    // FormDestroy; a settings file that cannot be written is reported, never thrown
    ui::guarded([this] { SaveFormPos(this); });
    // The global is cleared only if it still points here.
    if (fmIFLData == this) fmIFLData = nullptr;
}

void TfmIFLData::ShowView() { showNonModal(); }

void TfmIFLData::formShow() { ShowRecord(); }

// Does nothing while hidden; formShow calls this on showing, so a hidden window catches up then.
// When there is no usable duplicate row, the empty PersonView clears every edit, and the checks
// run on empty values.
void TfmIFLData::ShowRecord() {
    if (!isVisible()) return;
    PersonView p;
    // The duplicate window may not exist, or its table may be closed or empty.
    if (fmSpisDbl && fmSpisDbl->tbSpisDbl.active() && !fmSpisDbl->tbSpisDbl.isEmpty())
        p = PersonViewOf(fmSpisDbl->tbSpisDbl);
    showPerson(p);
}

// The steps run in order, because noInn from step 2 decides the strictness of the birth-date check
// and the colour of the document caption.
void TfmIFLData::showPerson(const PersonView& p) {
    using namespace dk;
    // 1. names
    edFam->setText(text(p.fam));
    edName->setText(text(p.name));
    edOtc->setText(text(p.otc));
    CheckNameText(p.fam, kCheckRequired, CaptionPainterOf(gbFam));
    CheckNameText(p.name, kCheckRequired, CaptionPainterOf(gbName));
    CheckNameText(p.otc, kCheckOptional, CaptionPainterOf(gbOtc));
    // 2. the taxpayer number, shown before the date check that depends on it
    edINN->setText(text(p.inn));
    // The number is read back from the edit and converted again, so the check sees exactly what
    // the user sees.
    const std::string inn = ui::toCp1251(edINN->text());
    // At most 12 characters, each '0' to '9', and allowed to be blank.
    CheckDigitText(inn, 12, '0', '9', kCheckOptional, CaptionPainterOf(lbINN));
    const bool noInn = IsBlank(inn);
    // 3. birth date
    edBornDate->setText(text(p.birthDate));
    // With a blank taxpayer number the birth date is expected; with a number it is optional. Today
    // is passed as the reference date.
    CheckDateText(p.birthDate, noInn ? kCheckExpected : kCheckOptional, dbe::Date::today(),
                  CaptionPainterOf(lbDateBorn));
    // 4. tax inspection and personnel number
    edGNI->setText(text(p.gni));
    edTabNom->setText(text(p.tabNom));
    // The inspection code is checked as up to four digits and may be blank.
    CheckDigitText(p.gni, 4, '0', '9', kCheckOptional, CaptionPainterOf(lbGNI));
    // 5. and 6. job and residence status
    auto coded = [](QLineEdit* e, QLabel* l, const std::string& v, const char* one, const char* two) {
        const bool known = v == "1" || v == "2";
        e->setText(v == "1" ? QString::fromUtf8(one) : v == "2" ? QString::fromUtf8(two) : QString());
        PaintCaption(l, known ? QColor(Qt::black) : QColor(Qt::red));
    };
    coded(edJobStatus, lbJobStatus, p.jobStatus, "Основное", "Неосновное");
    coded(edStatus, lbStatus, p.status, "Резидент", "Нерезидент");
    // 7. the country of a non-resident
    QColor countryColour = Qt::black;
    // Only status "2" looks up a country, by KOD equal to strCode. A resident gets a cleared edit
    // and black captions. A non-resident whose code finds nothing gets red ones.
    if (p.status == "2") {
        const std::string country = LookupByKey(dm_.tbCountry, "KODX", {{"KOD", p.strCode}}, 1);
        edCountry->setText(text(country));
        if (IsBlank(country)) countryColour = Qt::red;
    } else {
        edCountry->clear();
    }
    // The caption is split over two labels, so both get the same colour.
    PaintCaption(lbCountry1, countryColour);
    PaintCaption(lbCountry2, countryColour);
    // 8. identity document
    const std::string doc = GetDocumentText(dm_.documents, p.dkod, p.dnom);
    edUdLich->setText(text(doc));
    // Red only when no document text was found and there is also no taxpayer number.
    PaintCaption(gbDoc, doc.empty() && noInn ? QColor(Qt::red) : QColor(Qt::black));
    // 9. address
    std::vector<std::string> lines;
    // ShowAddress fills lines and returns a value that turns the caption red when non-zero.
    // Whether the country is the home country is derived from strCode.
    const int bad = ShowAddress(lines, dm_.addresses, p.adres, inn,
                                IsHomeCountry(dm_.homeCountry, p.strCode), 50);
    QStringList shown;
    for (const std::string& l : lines) shown << text(l);
    memAdres->setPlainText(shown.join(QLatin1Char('\n')));
    // Puts the view back on the first address line after the text is replaced.
    memAdres->moveCursor(QTextCursor::Start);
    PaintCaption(gbAdres, bad != 0 ? QColor(Qt::red) : QColor(Qt::black));
    // Resets each edit to its start, so a long value shows its beginning rather than its end.
    for (QLineEdit* e : {edFam, edName, edOtc, edINN, edGNI, edBornDate, edTabNom, edUdLich,
                         edJobStatus, edStatus, edCountry})
        e->setCursorPosition(0);
}

// Uses the controls-only constructor, so fmIFLData keeps pointing at the imported window. The
// object name is set before LoadFormPos, and this window registers itself in fmSFLData. The
// address group sits one pixel higher than in the base layout.
TfmSFLData::TfmSFLData(dk::TdmGORN& dm, QWidget* owner) : TfmIFLData(dm, owner, true) {
    setObjectName(QStringLiteral("fmSFLData"));
    setWindowTitle(QStringLiteral("Запись в базе данных программы \"Данник\""));
    gbAdres->move(gbAdres->x(), gbAdres->y() - 1);
    setDesignBounds(200, 108, 441, 349);
    fmSFLData = this;
    LoadFormPos(this);
}

// Clears only its own global; the base destructor then stores the position.
TfmSFLData::~TfmSFLData() {
    if (fmSFLData == this) fmSFLData = nullptr;
}

// The index is set before the table is opened, so the NOM lookup in ShowRecord searches on NomX.
void TfmSFLData::formShow() {
    dbe::Table& list = dm_.tbSpisok;
    list.setIndexName("NomX");
    if (!list.active()) list.open();
    ShowRecord();
}

// Leaves the list table closed on FIOBORN, the same state in which the person inclusion window
// leaves it.
void TfmSFLData::formHide() {
    dbe::Table& list = dm_.tbSpisok;
    list.close();
    list.setIndexName("FIOBORN");
}

// Hides the base ShowRecord instead of overriding it, since neither is virtual. It is reached
// through a TfmSFLData pointer or through this class's formShow. The list table must be active,
// which holds only between formShow and formHide.
void TfmSFLData::ShowRecord() {
    if (!isVisible()) return;
    dbe::Table& list = dm_.tbSpisok;
    PersonView p;  // no person of that number: the window is cleared
    if (fmSpisDbl && fmSpisDbl->tbSpisDbl.active() && !fmSpisDbl->tbSpisDbl.isEmpty() && list.active()) {
        // The NOM of the current duplicate row is the key; findKey leaves the list table on the
        // matching row when it succeeds.
        const std::string nom = fmSpisDbl->tbSpisDbl.field("NOM").asString();
        if (list.findKey({nom})) p = PersonViewOf(list);
    }
    showPerson(p);
}

// Reads fields of the same names from whichever table is passed. Every value is kept as its raw
// string, except the birth date, which DateText formats.
PersonView PersonViewOf(dbe::Table& t) {
    auto s = [&t](const char* f) { return t.field(f).asString(); };
    PersonView p;
    p.fam = s("FAM");
    p.name = s("NAME");
    p.otc = s("OTC");
    p.inn = s("INNFL");
    p.gni = s("GNI");
    p.birthDate = DateText(t.field("DATEROG"));
    p.tabNom = s("TABNMB");
    p.jobStatus = s("JOBSTATUS");
    p.status = s("STATUS");
    p.strCode = s("STRCODE");
    p.dkod = s("DKOD");
    p.dnom = s("DNOM");
    p.adres = s("ADRES");
    return p;
}

}  // namespace gorn

/*
 * Builds the migration window at fixed positions and runs a migration from it. On the first
 * showing, formShow waits until two other programs' windows are closed, then shows the main folder
 * it found, or a no-installation text in red. Choosing a version enables Execute only if that red
 * flag is absent. Execute passes the folder text and the version index to ExecuteMigration, with
 * this window as the host and tables_ as the tables. The run then calls back into the window for
 * questions, progress, Busy, notices, errors and the final close. The question and notice dialogs
 * must be attached through attachDialogs before the window is shown or a run starts.
 */
#include "migration_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "application.h"
#include "error_box.h"
#include "fonts.h"
#include "gauge.h"
#include "main_folder.h"
#include "migration_run.h"
#include "pictures.h"
#include "question_dialog.h"
#include "warning_dialog.h"
#include "window_titles.h"

namespace migr {

namespace {

constexpr int kLineEditInnerMargin = 2;  // between a line edit's frame and its text
constexpr int kNarrowestStretch = 85;    // narrower type is hard to read

// The row index, not the text, is what bbnExecClick passes on as the version, so the order of
// these items matters.
const char* const kVersionItems[kVersionCount] = {"Версия 2.0w", "Версия 2.01w", "Версия 2.1w",
                                                  "Версия 2.2w", "Версия 2.3w",  "Версия 2.4w",
                                                  "Версия 3.0w", "Версия 3.1w"};

// A sunken horizontal line, 2 px high, used as a divider between rows of the panel.
QFrame* bevelLine(QWidget* parent, const char* name, int x, int y, int w) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(x, y, w, 2);
    return f;
}

// The run's texts are std::string holding UTF-8, and this turns them into QString.
QString u(const std::string& utf8) {
    return QString::fromUtf8(utf8);
}

// The version list opens as a list of its visible rows with a scroll bar for the rest, also in
// styles whose drop-down lists open as a menu of every row.
class ListPopupStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        // Answering 0 makes the combo box open a list view, so the setMaxVisibleItems(4) set on it
        // applies in every style.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// Puts a text into a read-only edit so that it reads from its first letter and, when it is a
// little too wide for the edit, whole in slightly narrower type.
void showFromStart(QLineEdit* edit, const QString& text, const QFont& font) {
    const QMargins m = edit->textMargins();
    // Room for the text is the edit's width less the frame on both sides, the inner margins and
    // the text margins. For example, with a 2 px frame and no text margins, 249 − 4 − 4 = 241 px.
    const int room = edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) -
                     2 * kLineEditInnerMargin - m.left() - m.right();
    QFont f = font;
    // Tries stretch 100, 99 and so on, down to 86, and keeps the first that fits. If none fits,
    // the text stays at 86 and is cut at the right.
    for (int stretch = 100; stretch > kNarrowestStretch; --stretch) {
        f.setStretch(stretch);
        if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
    }
    edit->setFont(f);
    edit->setText(text);
    // setText leaves the cursor at the end, so without this a text that does not fit would show
    // its tail.
    edit->setCursorPosition(0);
}

}  // namespace

// The window flags leave out a maximize button, which suits the fixed size.
TfmMigr::TfmMigr()
    : ui::Form(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmMigr"));
    setWindowTitle(QStringLiteral("Модификация данных ранее установленных версий программы"));
    // outer 492 x 276 with the usual dialog frame, centred on the screen
    setFixedSize(484, 249);
    setCentredOnScreen(true);
    setSilverBackground(this);
    setFont(pxFont("Arial", 12, false));
    setTextColour(this, Qt::black);

    // The panel covers the top 216 px, and the two buttons sit below it at y 221.
    pnData = new QFrame(this);
    pnData->setObjectName(QStringLiteral("pnData"));
    pnData->setFrameShape(QFrame::Panel);
    pnData->setFrameShadow(QFrame::Raised);
    pnData->setGeometry(0, 0, width(), 216);

    imPict = new QLabel(pnData);
    imPict->setObjectName(QStringLiteral("imPict"));
    imPict->setGeometry(5, 5, 295, 104);
    imPict->setScaledContents(true);
    imPict->setPixmap(migrTitlePicture());

    stWarn = new QLabel(pnData);
    stWarn->setObjectName(QStringLiteral("stWarn"));
    stWarn->setGeometry(305, 20, 161, 66);
    stWarn->setFrameShape(QFrame::Panel);
    stWarn->setFrameShadow(QFrame::Sunken);
    stWarn->setWordWrap(true);
    stWarn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stWarn->setFont(pxFont("Arial", 12, false));
    setTextColour(stWarn, kPurple);
    stWarn->setText(
        QStringLiteral("Модификация выполняется только в случае установки новой "
                       "версии  в основную директорию старой версии"));

    Bevel1 = bevelLine(pnData, "Bevel1", 4, 109, 476);
    Bevel2 = bevelLine(pnData, "Bevel2", 4, 137, 476);

    lbMainDir = new QLabel(QStringLiteral("Найденный основной каталог программы:"), pnData);
    lbMainDir->setObjectName(QStringLiteral("lbMainDir"));
    lbMainDir->setGeometry(10, 116, 220, 15);
    lbMainDir->setFont(pxFont("Arial", 11, false));
    setTextColour(lbMainDir, Qt::black);

    edMDir = new QLineEdit(pnData);
    edMDir->setObjectName(QStringLiteral("edMDir"));
    edMDir->setGeometry(230, 112, 249, 23);
    edMDir->setReadOnly(true);
    edMDir->setFont(pxFont("Arial", 11, false));
    setBackground(edMDir, kSilver);
    setTextColour(edMDir, kPurple);

    gbPreVer = new QGroupBox(QStringLiteral("Номер ранее установленной версии"), pnData);
    gbPreVer->setObjectName(QStringLiteral("gbPreVer"));
    gbPreVer->setGeometry(5, 142, 203, 49);
    gbPreVer->setFont(pxFont("Arial", 11, false));

    cbPreVer = new QComboBox(gbPreVer);
    cbPreVer->setObjectName(QStringLiteral("cbPreVer"));
    cbPreVer->setEditable(false);
    cbPreVer->setFont(pxFont("Arial", 12, false));
    for (const char* item : kVersionItems) cbPreVer->addItem(QString::fromUtf8(item));
    auto* popupStyle = new ListPopupStyle;
    popupStyle->setParent(this);  // outlives the list, which pnData takes with it first
    cbPreVer->setStyle(popupStyle);
    cbPreVer->setMaxVisibleItems(4);
    cbPreVer->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is taken after the font and items are set, so the box fits its text.
    cbPreVer->setGeometry(16, 18, 145, cbPreVer->sizeHint().height());

    Bevel3 = new QFrame(pnData);
    Bevel3->setObjectName(QStringLiteral("Bevel3"));
    Bevel3->setFrameShape(QFrame::Box);
    Bevel3->setFrameShadow(QFrame::Sunken);
    Bevel3->setGeometry(230, 148, 248, 44);

    cbDel = new QCheckBox(QStringLiteral("Удалять файлы ранней версии"), pnData);
    cbDel->setObjectName(QStringLiteral("cbDel"));
    cbDel->setGeometry(235, 163, 238, 17);

    pnMes = new QFrame(pnData);
    pnMes->setObjectName(QStringLiteral("pnMes"));
    pnMes->setFrameShape(QFrame::Panel);
    pnMes->setFrameShadow(QFrame::Raised);
    // The progress panel lies over the picture area and stays hidden until the run calls
    // showProgressPanel(true).
    pnMes->setGeometry(135, 10, 251, 42);
    setBackground(pnMes, kAqua);
    auto* mesLayout = new QVBoxLayout(pnMes);
    mesLayout->setContentsMargins(1, 1, 1, 1);
    mesLayout->setSpacing(0);
    lbModif = new QLabel(QStringLiteral("Выполняется модификация"), pnMes);
    lbModif->setObjectName(QStringLiteral("lbModif"));
    lbModif->setFixedHeight(19);
    lbModif->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbModif->setFont(pxFont("Arial", 11, true));
    setTextColour(lbModif, kPurple);
    mesLayout->addWidget(lbModif);
    gg = new ui::Gauge(pnMes);
    gg->setObjectName(QStringLiteral("gg"));
    gg->setForeColor(kNavy);
    gg->setBackColor(Qt::white);
    gg->setProgress(0);
    mesLayout->addWidget(gg, 1);
    pnMes->hide();

    bbnClose = new QPushButton(migrGlyph(MigrGlyph::Close), QStringLiteral("&Закрыть"), this);
    bbnClose->setObjectName(QStringLiteral("bbnClose"));
    bbnClose->setGeometry(10, 221, 89, 25);
    setCancelButton(bbnClose);
    bbnExec = new QPushButton(migrGlyph(MigrGlyph::Execute), QStringLiteral("&Выполнить"), this);
    bbnExec->setObjectName(QStringLiteral("bbnExec"));
    bbnExec->setGeometry(181, 221, 94, 25);
    // Stays disabled until cbPreVerChange sees a chosen version and a found installation.
    bbnExec->setEnabled(false);

    // activated fires only on a user's choice, so the setCurrentIndex(-1) in FormCreate does not
    // enable Execute.
    connect(cbPreVer, &QComboBox::activated, this, [this](int i) { cbPreVerChange(i); });
    connect(bbnClose, &QPushButton::clicked, this, [this] { bbnCloseClick(); });
    connect(bbnExec, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { bbnExecClick(); }); });

    // Runs after the widgets exist because it resets cbPreVer and cbDel. Index -1 shows no
    // version.
    FormCreate();
    cbPreVer->setFocus();
}

TfmMigr::~TfmMigr() {
    // tables_ is the set the run worked on, and it is closed with the window.
    tables_.closeAll();
}

// The pointers are stored as given. waitForClosed, askQuestion and showNotice call through them.
void TfmMigr::attachDialogs(TfmQueston* questions, TfmAhtung* notices) {
    fmQueston = questions;
    fmAhtung = notices;
}

void TfmMigr::FormCreate() {
    // Sets the process-wide date pattern and separator characters before any run parses or prints
    // values.
    ui::setProcessFormats(QStringLiteral("dd.mm.yyyy"), QLatin1Char('.'), QLatin1Char(','),
                          QLatin1Char(' '));
    cbPreVer->setCurrentIndex(-1);
    cbDel->setChecked(false);
    // Busy is set to false so that closeQuery lets the window close until a run sets it.
    Busy = false;
}

bool TfmMigr::waitForClosed(const QString& title, const QString& program) {
    // Asks again each time a window with that title still exists. Any answer other than yes gives
    // false, and true comes at once if there is no such window.
    while (ui::topLevelWindowExists(title)) {
        if (fmQueston->AskQuestion(QStringLiteral("Выполняется программа \"%1\"").arg(program),
                                   QStringLiteral("для работы < Обновителя > ее надо закрыть"),
                                   QStringLiteral("Продолжать?"), false) != kAnswerYes)
            return false;
    }
    return true;
}

void TfmMigr::formShow() {
    if (shown_) return;  // only the first showing looks around
    shown_ = true;
    if (!waitForClosed(kGornTitle, QStringLiteral("Наладка")) ||
        !waitForClosed(kDannikTitle, QStringLiteral("Данник"))) {
        // If the user declines, the program is ended and the folder is never looked up.
        ui::terminateApplication();
        ui::processMessages();
        return;
    }
    const auto folder = MainFolderOf(GetAliasPath(kDataAlias));
    const QFont font = edMDir->font();
    // An empty result means no installation was found.
    if (!folder) {
        showFromStart(edMDir, kNoInstallationText, font);
        // The red colour is the state that noInstallation reads, so it decides whether Execute can
        // be enabled.
        setTextColour(edMDir, kRed);
    } else {
        showFromStart(edMDir, QString::fromUtf8(*folder), font);
    }
}

bool TfmMigr::noInstallation() const {
    return textColour(edMDir) == kRed;
}

void TfmMigr::cbPreVerChange(int index) {
    // Nothing here disables Execute again; only disableExecute does.
    if (index >= 0 && !noInstallation()) bbnExec->setEnabled(true);
}

void TfmMigr::bbnCloseClick() {
    close();
}

bool TfmMigr::closeQuery() {
    // Refuses to close while the run holds Busy through setBusy.
    return !Busy;
}

void TfmMigr::bbnExecClick() {
    // A close request during the run is granted (unless Busy) and the window goes, but the
    // program ends only with the run's own close after its end steps: ending it at once would
    // end the final notice and any error box before the user saw them.
    endsProgramAfterRun_ = ui::mainWindow() == this;
    if (endsProgramAfterRun_) ui::setMainWindow(nullptr);
    // The folder is the edit's text as shown, in UTF-8, and the version is the chosen row index.
    ExecuteMigration({edMDir->text().toStdString(), cbPreVer->currentIndex()}, *this, tables_);
}

int TfmMigr::askQuestion(const std::string& line1, const std::string& line2,
                         const std::string& question) {
    const int answer = fmQueston->AskQuestion(u(line1), u(line2), u(question), false);
    // Closing the dialog with its close box counts as kAnswerClosed, whatever AskQuestion
    // returned.
    return fmQueston->closedByCloseBox() ? kAnswerClosed : answer;
}

void TfmMigr::setProgressText(const std::string& text) {
    lbModif->setText(u(text));
}
void TfmMigr::setGaugeMax(int max) {
    gg->setMaxValue(max);
}
void TfmMigr::setGaugeProgress(int progress) {
    gg->setProgress(progress);
}
void TfmMigr::processMessages() {
    ui::processMessages();
}
void TfmMigr::disableExecute() {
    bbnExec->setEnabled(false);
}
void TfmMigr::showProgressPanel(bool shown) {
    pnMes->setVisible(shown);
}
void TfmMigr::setBusy(bool busy) {
    Busy = busy;
}
bool TfmMigr::deleteEarlierFiles() const {
    return cbDel->isChecked();
}

bool TfmMigr::showNotice(const std::string& line1, const std::string& line2) {
    return fmAhtung->ShowAhtung(u(line1), u(line2));
}

void TfmMigr::showError(const std::exception& error) {
    ui::showErrorBox(ui::errorMessage(error));
}

void TfmMigr::closeWindow() {
    // Undoes what bbnExecClick did. The flag is cleared first, so a second call only closes the
    // window.
    if (endsProgramAfterRun_) {
        endsProgramAfterRun_ = false;
        ui::setMainWindow(this);
        // If the window was already closed during the run, close() has nothing left to close, so
        // the program is ended directly.
        if (!isVisible()) {  // closed during the run: it is gone already
            ui::terminateApplication();
            return;
        }
    }
    close();
}

}  // namespace migr

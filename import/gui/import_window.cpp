#include "import_window.h"

#include <QFile>
#include <QFrame>
#include <QPushButton>

#include "application.h"
#include "cp1251_text.h"
#include "data_module.h"
#include "design_style.h"
#include "error_box.h"
#include "gauge.h"
#include "import_source.h"
#include "warning_dialog.h"
#include "window_settings.h"

namespace gorn {

uint8_t ImportKind = 0;
std::string ImpSourceDir;
std::string ImpSprDir;
bool SpisDblFound = false;
bool SvedDblFound = false;

namespace {

using namespace ui::colors;
const QColor kRed(255, 0, 0);

void setButtonTextColor(QPushButton* b, const QColor& c) {
    QPalette p = b->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, c);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    b->setPalette(p);
}

}  // namespace

TfmImpSpis::TfmImpSpis(dk::TdmGORN& dm, QWidget* owner)
    : ui::Form(owner), run_(*this, dm, flags_) {
    setObjectName(QStringLiteral("fmImpSpis"));
    // outer 418 x 92 with the usual dialog frame, placed at 200, 108 until a position is saved
    setFixedDialog(410, 65);
    setCentredOnScreen(false);
    setDesignBounds(200, 108, 418, 92);

    pnDisp = new QFrame(this);
    pnDisp->setObjectName(QStringLiteral("pnDisp"));
    pnDisp->setFrameStyle(QFrame::NoFrame);
    pnDisp->setGeometry(0, 0, 410, 26);

    ggImp = new ui::Gauge(pnDisp);
    ggImp->setObjectName(QStringLiteral("ggImp"));
    ggImp->setGeometry(0, 0, 410, 26);
    ggImp->setForeColor(kNavy);
    ggImp->setBackColor(kSilver);
    ggImp->setFont(ui::pxFont("Arial", 15, true));
    ggImp->setMaxValue(10);
    ggImp->setProgress(0);

    bbnClose = new QPushButton(QStringLiteral("? Стоп ?"), this);
    bbnClose->setObjectName(QStringLiteral("bbnClose"));
    bbnClose->setGeometry((410 - 98) / 2, 33, 98, 25);
    bbnClose->setFont(ui::pxFont("Arial", 12, true));
    setButtonTextColor(bbnClose, kRed);
    setButtonResult(bbnClose, ui::mrCancel);

    tmStart = new ui::StartTimer(this, 700, [this] { tmStartTimer(); });
}

void TfmImpSpis::formShow() {
    LoadFormPos(this);
    setWindowTitle(ImportKind == dkimp::kDosImport ? QStringLiteral("Импорт данных \"Данник\" DOS-версии 2.*")
                                                   : QStringLiteral("Импорт данных \"Данник\" Win-версии 3.2"));
    bbnClose->setFocus();
    tmStart->start();
}

bool TfmImpSpis::closeQuery() {
    if (!running_) return true;
    stopRequested_ = true;
    return false;
}

void TfmImpSpis::formClose(ui::CloseAction&) {
    tmStart->stop();  // closed before it fired: nothing is imported
    SaveFormPos(this);
}

void TfmImpSpis::tmStartTimer() {
    tmStart->stop();
    if (running_) return;
    running_ = true;
    dkimp::ImportSource source;
    source.kind = ImportKind;
    source.sourceDir = ImpSourceDir;
    source.sprDir = ImpSprDir;
    // An error ends the run where it was; the standard error box shows it, and the window
    // stays open with its stop button, which closes it.
    ui::guarded([&] { run_.Run(source); });
    running_ = false;
    SpisDblFound = flags_.spisDblFound;
    SvedDblFound = flags_.svedDblFound;
    if (stopRequested_) setModalResult(ui::mrCancel);
}

void TfmImpSpis::setGaugeMaximum(int maximum) {
    ggImp->setMaxValue(maximum);
    ggImp->setProgress(position_);
}

void TfmImpSpis::setGaugePosition(int position) {
    position_ = position;
    ggImp->stepTo(position);
}

void TfmImpSpis::processMessages() { pump_.pump(); }

void TfmImpSpis::warning(std::string_view line1, std::string_view line2) {
    ggImp->setProgress(position_);
    ShowAhtung(ui::fromCp1251(line1), ui::fromCp1251(line2));
}

void TfmImpSpis::runCompleted() {
    ggImp->setProgress(ggImp->maxValue());
    bbnClose->setText(QStringLiteral("! Готово !"));
    setButtonTextColor(bbnClose, kGreen);
}

void ImportOldData(dk::TdmGORN& dm, const std::string& folder, uint8_t kind) {
    SpisDblFound = false;
    SvedDblFound = false;
    dkimp::ImportSource source;
    const std::string programFolder = QFile::encodeName(ui::programFolder()).toStdString();
    const bool ready = dkimp::PrepareImport(folder, kind, programFolder, source,
                                            [](std::string_view l1, std::string_view l2) {
                                                ShowAhtung(ui::fromCp1251(l1), ui::fromCp1251(l2));
                                            });
    if (kind == dkimp::kDosImport || kind == dkimp::kWinImport) {
        ImpSourceDir = source.sourceDir;
        if (kind == dkimp::kDosImport && !source.sprDir.empty()) ImpSprDir = source.sprDir;
    }
    if (!ready) return;
    ImportKind = kind;
    TfmImpSpis window(dm);
    window.showModal();
}

}  // namespace gorn

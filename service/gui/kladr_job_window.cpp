#include "kladr_job_window.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <exception>

#include "application.h"
#include "cp1251_text.h"
#include "data_module.h"
#include "design_style.h"
#include "error_box.h"
#include "gauge.h"
#include "kladr_job.h"
#include "pictures.h"
#include "program_operations.h"
#include "text_procedures.h"
#include "window_settings.h"

namespace gorn {

std::string KladrDir;
bool ImpStreets = false;

namespace {

using namespace ui::colors;



}  // namespace

TfmImpExec::TfmImpExec(dk::TdmGORN& dm, QWidget* owner) : ui::Form(owner), dm_(dm) {
    setObjectName(QStringLiteral("fmImpExec"));
    setTag(0);
    setWindowTitle(QStringLiteral("Выполнение импорта КЛАДР ДОРТЕК"));
    setFixedDialog(450, 140);

    pnDisp = new QFrame(this);
    pnDisp->setObjectName(QStringLiteral("pnDisp"));
    pnDisp->setGeometry(0, 0, 450, 96);
    pnDisp->setFrameStyle(QFrame::Panel | QFrame::Raised);

    gbFileName = new QGroupBox(pnDisp);
    gbFileName->setObjectName(QStringLiteral("gbFileName"));
    gbFileName->setGeometry(8, 4, 434, 46);

    stFileName = new QLabel(gbFileName);
    stFileName->setObjectName(QStringLiteral("stFileName"));
    stFileName->setGeometry(8, 16, 418, 22);
    stFileName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stFileName->setFont(ui::pxFont("Arial", 13, false));
    QPalette p = stFileName->palette();
    p.setColor(QPalette::WindowText, kNavy);
    stFileName->setPalette(p);

    ggImp = new ui::Gauge(pnDisp);
    ggImp->setObjectName(QStringLiteral("ggImp"));
    ggImp->setGeometry(8, 58, 434, 28);
    ggImp->setForeColor(kNavy);
    ggImp->setBackColor(kSilver);
    ggImp->setFont(ui::pxFont("Arial", 15, true));
    ggImp->setMaxValue(0);

    bbnClose = new QPushButton(gorn::glyphIcon(gorn::Glyph::Ok), QStringLiteral("Закрыть"), this);
    bbnClose->setObjectName(QStringLiteral("bbnClose"));
    bbnClose->setGeometry(175, 104, 100, 28);
    bbnClose->setFont(ui::pxFont("Arial", 13, false));
    bbnClose->setEnabled(false);
    connect(bbnClose, &QPushButton::clicked, this, [this] { close(); });  // bbnCloseClick

    tmStart = new ui::StartTimer(this, 500, [this] { tmStartTimer(); });
}

void TfmImpExec::formShow() {
    gorn::LoadFormPos(this);
    if (dk::IsBlank(KladrDir)) setWindowTitle(QStringLiteral("Удаление записей из установленного КЛАДР"));
    tmStart->start();
}

bool TfmImpExec::closeQuery() {
    if (!running_) return true;
    closeRequested_ = true;
    return false;
}

void TfmImpExec::formClose(ui::CloseAction&) {
    // A settings file that refuses the write is reported; the window closes all the same.
    ui::guarded([this] { gorn::SaveFormPos(this); });
}

void TfmImpExec::tmStartTimer() {
    tmStart->stop();
    ExecKladr();
}

void TfmImpExec::ExecKladr() {
    if (running_ || ended_) return;
    running_ = true;
    try {
        dksvc::KladrJob job(*this, dksvc::ProgramTableOperations(*this, [] { ui::beepExclamation(); }), dm_.tbReg,
                     dm_.tbTip);
        job.run(KladrDir, ImpStreets);
        showGauge();
    } catch (const std::exception& e) {
        showGauge();  // where the job stopped
        ui::showErrorBox(ui::errorMessage(e));
    }
    running_ = false;
    ended_ = true;
    bbnClose->setEnabled(true);
    if (closeRequested_) close();
}

void TfmImpExec::setStepText(std::string_view text) {
    stFileName->setText(ui::fromCp1251(text));
    stFileName->repaint();
    forcePump_ = true;
}

void TfmImpExec::setGaugeMaximum(int maximum) {
    ggImp->setMaxValue(maximum);
    ggImp->setProgress(position_);
}

void TfmImpExec::setGaugePosition(int position) {
    position_ = position;
    ggImp->stepTo(position);
}

void TfmImpExec::showGauge() { ggImp->setProgress(position_); }

void TfmImpExec::processMessages() {
    pump_.pump(forcePump_);
    forcePump_ = false;
}

void ShowImpExec(dk::TdmGORN& dm, const std::string& folder, bool streets) {
    KladrDir = folder;
    if (!dk::IsBlank(folder) && folder.back() != '/') KladrDir += '/';
    ImpStreets = streets;
    TfmImpExec window(dm);
    window.showModal();
}

}  // namespace gorn

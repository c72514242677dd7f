#include "data_service_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "application.h"
#include "cp1251_text.h"
#include "data_module.h"
#include "data_service.h"
#include "design_style.h"
#include "error_box.h"
#include "gauge.h"
#include "index_list.h"
#include "program_operations.h"
#include "timers.h"
#include "window_settings.h"

namespace gorn {

int DataServMode = 0;

namespace {

using namespace ui::colors;



}  // namespace

TfmDataServ::TfmDataServ(dk::TdmGORN& dm, QWidget* owner) : ui::Form(owner), dm_(dm) {
    setObjectName(QStringLiteral("fmDataServ"));
    // outer 450 x 113 with the usual dialog frame, placed at 201, 149 until a position is saved
    setFixedDialog(442, 86);
    setCentredOnScreen(false);
    setDesignBounds(201, 149, 450, 113);
    setFont(ui::pxFont("Arial", 13, false));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setKeyPreview(true);

    pn = new QFrame(this);
    pn->setObjectName(QStringLiteral("pn"));
    pn->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pn->setLineWidth(1);
    pn->setGeometry(0, 0, 442, 51);

    lbTbl = new QLabel(pn);
    lbTbl->setObjectName(QStringLiteral("lbTbl"));
    lbTbl->setGeometry(8, 2, 216, 18);
    lbTbl->setFont(ui::pxFont("Arial", 11, true));
    lbTbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ggImp = new ui::Gauge(pn);
    ggImp->setObjectName(QStringLiteral("ggImp"));
    ggImp->setGeometry(1, 51 - 1 - 25, 442 - 2, 25);
    ggImp->setForeColor(kNavy);
    ggImp->setBackColor(kSilver);
    ggImp->setFont(ui::pxFont("Arial", 15, true));
    ggImp->setMaxValue(10);
    ggImp->setProgress(0);

    bbnClose = new QPushButton(QStringLiteral("! Готово !"), this);
    bbnClose->setObjectName(QStringLiteral("bbnClose"));
    bbnClose->setGeometry((442 - 98) / 2, 51 + 5, 98, 25);
    bbnClose->setFont(ui::pxFont("Arial", 12, true));
    QPalette bp = bbnClose->palette();
    bp.setColor(QPalette::Active, QPalette::ButtonText, kGreen);
    bp.setColor(QPalette::Inactive, QPalette::ButtonText, kGreen);
    bbnClose->setPalette(bp);
    bbnClose->setEnabled(false);
    connect(bbnClose, &QPushButton::clicked, this, [this] { close(); });

    tmStart = new ui::StartTimer(this, 300, [this] { tmStartTimer(); });
}

TfmDataServ::~TfmDataServ() {
    // a window destroyed without being hidden still gives the index list back
    if (indexListBuilt_) dk::FreeIndexList();
}

void TfmDataServ::formShow() {
    // Emptying and packing need these tables free, so the data module lets go of them.
    dm_.dmGORNDestroy();
    if (!indexListBuilt_) {
        dk::BuildIndexList();
        indexListBuilt_ = true;
    }
    setTag(DataServMode);
    LoadFormPos(this);
    setWindowTitle(ui::fromCp1251(dksvc::DataServiceCaption(DataServMode)));
    tmStart->start();
}

void TfmDataServ::tmStartTimer() {
    tmStart->stop();
    working_ = true;
    // An error ends the run at its table and is shown; the window must still become
    // closable, so the button is enabled either way.
    ui::guarded([this] {
        dksvc::DataService service(*this, dksvc::ProgramTableOperations(*this, &ui::beepExclamation));
        service.ProcessTables(tag(), dksvc::DataServiceTables(tag()));
    });
    working_ = false;
    bbnClose->setEnabled(true);
}

void TfmDataServ::formHide() {
    tmStart->stop();
    if (indexListBuilt_) {
        indexListBuilt_ = false;
        dk::FreeIndexList();
    }
    dm_.dmGORNCreate();
    SaveFormPos(this);
}

bool TfmDataServ::closeQuery() { return bbnClose->isEnabled(); }

bool TfmDataServ::previewKey(QKeyEvent*) { return true; }

void TfmDataServ::setStepText(std::string_view text) { lbTbl->setText(ui::fromCp1251(text)); }
void TfmDataServ::setGaugeMaximum(int maximum) { ggImp->setMaxValue(maximum); }
void TfmDataServ::setGaugePosition(int position) { ggImp->setProgress(position); }
void TfmDataServ::processMessages() { ui::processMessages(); }

void ShowDataServ(int mode, dk::TdmGORN& dm) {
    (void)dksvc::OperationOfMode(mode);  // another mode fails here, before any window opens
    DataServMode = mode;
    TfmDataServ window(dm);
    window.showModal();
}

}  // namespace gorn

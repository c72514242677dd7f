/*
 * Drives every run window through its own state: position_, running_, ended_ and stopRequested_.
 * formShow starts the one-shot timer, and tmStartTimer runs the derived run() at most once.
 * closeQuery turns a close during the run into a stop request, which the run polls through
 * stopRequested(). When run() returns or throws, afterRun is called and the window is marked
 * ended. If a stop was asked for, the window then closes itself with mrCancel.
 */
#include "run_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>

#include "cp1251_text.h"
#include "design_style.h"
#include "error_box.h"
#include "gauge.h"
#include "warning_dialog.h"

namespace gorn {
namespace {

using namespace ui::colors;

// Only the Active and Inactive groups are set, so a disabled button keeps the style's own colour.
void setButtonTextColor(QPushButton* b, const QColor& c) {
    QPalette p = b->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, c);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    b->setPalette(p);
}

}  // namespace

RunWindow::RunWindow(const QString& name, const QString& caption, int clientWidth, int clientHeight,
                     int buttonLeft, QWidget* owner)
    : ui::Form(owner) {
    setObjectName(name);
    setWindowTitle(caption);
    setFixedDialog(clientWidth, clientHeight);
    setCentredOnScreen(false);

    pnDisp = new QFrame(this);
    pnDisp->setObjectName(QStringLiteral("pnDisp"));
    pnDisp->setFrameStyle(QFrame::NoFrame);
    pnDisp->setGeometry(0, 0, clientWidth, 26);

    ggImp = new ui::Gauge(pnDisp);
    ggImp->setObjectName(QStringLiteral("ggImp"));
    ggImp->setGeometry(0, 0, clientWidth, 26);
    ggImp->setForeColor(kNavy);
    ggImp->setBackColor(kSilver);
    ggImp->setFont(ui::pxFont("Arial", 15, true));
    // A placeholder range until the run calls setGaugeMaximum.
    ggImp->setMaxValue(10);
    ggImp->setProgress(0);

    bbnClose = new QPushButton(QStringLiteral("? Стоп ?"), this);
    bbnClose->setObjectName(QStringLiteral("bbnClose"));
    // With buttonLeft -1 the button is centred; for a client width of 466 it starts at (466 - 98)
    // / 2 = 184.
    bbnClose->setGeometry(buttonLeft < 0 ? (clientWidth - 98) / 2 : buttonLeft, 35, 98, 25);
    bbnClose->setFont(ui::pxFont("Arial", 12, true));
    setButtonTextColor(bbnClose, Qt::red);
    setButtonResult(bbnClose, ui::mrCancel);

    tmStart = new ui::StartTimer(this, 700, [this] { tmStartTimer(); });
}

void RunWindow::formShow() {
    bbnClose->setFocus();
    tmStart->start();
}

// During the run, closing is refused and turned into a stop request that the run reads at its next
// row.
bool RunWindow::closeQuery() {
    if (!running_) return true;
    stopRequested_ = true;
    return false;
}

void RunWindow::formClose(ui::CloseAction&) {
    tmStart->stop();  // closed before it fired: nothing is done
}

// Stops the timer first, since it is one-shot. The flags block a second run, including one
// re-entered from the events that processMessages dispatches inside run().
void RunWindow::tmStartTimer() {
    tmStart->stop();
    if (running_ || ended_) return;
    running_ = true;
    if (!ui::guarded([this] { run(); })) ggImp->setProgress(position_);  // where it stopped
    running_ = false;
    afterRun();
    ended_ = true;
    // The window closes by itself only after a stop request; otherwise it stays open until the
    // user presses the button.
    if (stopRequested_) setModalResult(ui::mrCancel);
}

// The current position is reapplied against the new maximum.
void RunWindow::setGaugeMaximum(int maximum) {
    ggImp->setMaxValue(maximum);
    ggImp->setProgress(position_);
}

void RunWindow::setGaugePosition(int position) {
    position_ = position;
    ggImp->stepTo(position);
}

// After every row, as the runs are meant to: it costs little, and the stop button acts at once.
void RunWindow::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void RunWindow::warning(std::string_view line1, std::string_view line2) {
    // The gauge is brought up to date before the modal warning blocks the run.
    ggImp->setProgress(position_);
    ShowAhtung(ui::fromCp1251(line1), ui::fromCp1251(line2));
}

void RunWindow::runCompleted() {
    ggImp->setProgress(ggImp->maxValue());
    bbnClose->setText(QStringLiteral("! Готово !"));
    setButtonTextColor(bbnClose, kGreen);
}

}  // namespace gorn

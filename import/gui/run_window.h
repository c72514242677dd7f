// The frame of the progress windows of the import's runs: a gauge across the top, one button
// that reads "? Стоп ?" in red while the run works and "! Готово !" in green once it has gone
// through all its rows, and a one-shot start timer that runs it 700 ms after the window is
// shown. Pressing the button (or closing the window) while the run works asks it to stop; the
// window then closes as soon as the run has ended. Pressed before the timer fired, it closes
// the window with nothing done; after a full run or an error it closes the window.
#pragma once

#include <QString>

#include "form.h"
#include "run_host.h"
#include "timers.h"

class QFrame;
class QPushButton;

namespace ui {
class Gauge;
}

namespace gorn {

class RunWindow : public ui::Form, public dkimp::RunHost {
    Q_OBJECT
  public:
    QFrame* pnDisp;
    ui::Gauge* ggImp;
    QPushButton* bbnClose;
    ui::StartTimer* tmStart;

    bool running() const { return running_; }
    bool runEnded() const { return ended_; }

    void setGaugeMaximum(int maximum) override;
    void setGaugePosition(int position) override;
    void processMessages() override;
    bool stopRequested() override { return stopRequested_; }
    void warning(std::string_view line1, std::string_view line2) override;
    void runCompleted() override;

  protected:
    // A fixed window of that client size at its design place; the button's left edge (-1:
    // centred).
    RunWindow(const QString& name, const QString& caption, int clientWidth, int clientHeight, int buttonLeft,
              QWidget* owner);
    // The run, inside the timer's event; an error that leaves it is shown in the standard
    // error box, and the window stays open with "? Стоп ?".
    virtual void run() = 0;
    // After the run, however it ended.
    virtual void afterRun() {}

    void formShow() override;  // FormShow: the button focused, the start timer started
    bool closeQuery() override;
    void formClose(ui::CloseAction& action) override;

  private:
    void tmStartTimer();

    int position_ = 0;
    bool running_ = false, ended_ = false, stopRequested_ = false;
};

}  // namespace gorn

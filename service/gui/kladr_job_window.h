// TfmImpExec, the KLADR job window (unit ImpExec): shows the current step and a gauge while the KLADR job runs, which
// starts by itself half a second after the window is shown and cannot be stopped; "Закрыть"
// is enabled once the job has ended, whatever ended it.
#pragma once

#include <string>

#include "form.h"
#include "job_host.h"
#include "timers.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace dk {
class TdmGORN;
}
namespace ui {
class Gauge;
}

namespace gorn {

// The classifier's folder, ending in the path separator; blank for a removal.
extern std::string KladrDir;
// street.dbf is imported too.
extern bool ImpStreets;

class TfmImpExec : public ui::Form, public dksvc::JobHost {
    Q_OBJECT
  public:
    explicit TfmImpExec(dk::TdmGORN& dm, QWidget* owner = nullptr);

    QFrame* pnDisp;
    QGroupBox* gbFileName;
    QLabel* stFileName;
    ui::Gauge* ggImp;
    QPushButton* bbnClose;
    ui::StartTimer* tmStart;

    // The whole job, run once by the start timer. An error that ends it is shown in the
    // standard error box before "Закрыть" is enabled.
    void ExecKladr();
    bool jobRunning() const { return running_; }
    bool jobEnded() const { return ended_; }

    void setStepText(std::string_view text) override;
    void setGaugeMaximum(int maximum) override;
    void setGaugePosition(int position) override;
    void processMessages() override;

  protected:
    void formShow() override;
    // While the job runs a close request is only remembered; the window closes when the job
    // has ended.
    bool closeQuery() override;
    void formClose(ui::CloseAction& action) override;

  private:
    void tmStartTimer();
    void showGauge();

    dk::TdmGORN& dm_;
    ui::MessagePump pump_;
    bool forcePump_ = false;
    int position_ = 0;
    bool running_ = false, ended_ = false, closeRequested_ = false;
};

// Stores the folder (with a path separator added when it lacks one; a blank folder as it
// is) and the streets flag, then shows the job window modally and destroys it when it closes.
void ShowImpExec(dk::TdmGORN& dm, const std::string& folder, bool streets);

}  // namespace gorn

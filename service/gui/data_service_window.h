// TfmDataServ, the data-service window (unit DataServ): reindexes, packs or empties the group of tables of one mode,
// showing the table being processed and a gauge. The work starts by itself a moment after the
// window is shown, cannot be stopped, and the window swallows every key and refuses to close
// until "! Готово !" is enabled at the end of the run.
#pragma once

#include <string_view>

#include "form.h"
#include "job_host.h"

class QFrame;
class QLabel;
class QPushButton;

namespace dk {
class TdmGORN;
}
namespace ui {
class Gauge;
class StartTimer;
}  // namespace ui

namespace gorn {

// The mode the window was last opened with (0-7, 10, 11).
extern int DataServMode;

class TfmDataServ : public ui::Form, public dksvc::JobHost {
    Q_OBJECT
  public:
    // dm: the data module whose four reference tables stay closed while the window is up.
    explicit TfmDataServ(dk::TdmGORN& dm, QWidget* owner = nullptr);
    ~TfmDataServ() override;

    QFrame* pn;
    QLabel* lbTbl;
    ui::Gauge* ggImp;
    QPushButton* bbnClose;
    ui::StartTimer* tmStart;

    // Between the start of the run and its end (also when an error ended it).
    bool working() const { return working_; }

    void setStepText(std::string_view text) override;
    void setGaugeMaximum(int maximum) override;
    void setGaugePosition(int position) override;
    void processMessages() override;

  protected:
    void formShow() override;
    void formHide() override;
    bool closeQuery() override;
    bool previewKey(QKeyEvent* e) override;

  private:
    void tmStartTimer();

    dk::TdmGORN& dm_;
    bool indexListBuilt_ = false;
    bool working_ = false;
};

// Shows the data-service window of the mode modally and destroys it when it has closed.
void ShowDataServ(int mode, dk::TdmGORN& dm);

}  // namespace gorn

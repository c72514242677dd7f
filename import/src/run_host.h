// What a run of the import windows needs of the window it runs behind: the gauge, one round
// of the message loop, whether the user asked it to stop, the warning dialog and the end
// state of a run that went through all its rows. Free of Qt, so that the runs work and are
// tested without a window; the window implements it.
#pragma once

#include <string_view>

namespace dkimp {

class RunHost {
  public:
    virtual ~RunHost() = default;
    virtual void setGaugeMaximum(int maximum) = 0;
    virtual void setGaugePosition(int position) = 0;
    // Lets the window repaint and its stop button act.
    virtual void processMessages() = 0;
    // The stop button was pressed (or the window was closed) since the run began.
    virtual bool stopRequested() = 0;
    // ShowAhtung: two lines in Windows-1251.
    virtual void warning(std::string_view line1, std::string_view line2) = 0;
    // The run went through all its rows: "! Готово !" in green.
    virtual void runCompleted() = 0;
};

// The gauge as a run drives it: one step per row.
class RunGauge {
  public:
    explicit RunGauge(RunHost& host) : host_(host) {}
    void setMaximum(int maximum) {
        maximum_ = maximum;
        host_.setGaugeMaximum(maximum);
    }
    void step() { host_.setGaugePosition(++position_); }
    void finish() {
        position_ = maximum_;
        host_.setGaugePosition(position_);
    }
    int position() const { return position_; }

  private:
    RunHost& host_;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace dkimp

// What a long job of the service windows needs of the window it runs behind: the step text,
// the gauge and one round of the message loop. Free of Qt, so that the jobs run and are
// tested without a window; the window implements it.
#pragma once

#include <string_view>

namespace dksvc {

class JobHost {
  public:
    virtual ~JobHost() = default;
    // Windows-1251 text, as every text of the program's data.
    virtual void setStepText(std::string_view text) = 0;
    virtual void setGaugeMaximum(int maximum) = 0;
    virtual void setGaugePosition(int position) = 0;
    virtual void processMessages() = 0;
};

// The gauge as a job drives it: the maximum and the progress it last set.
class Gauge {
  public:
    explicit Gauge(JobHost& host) : host_(host) {}
    void setMaximum(int maximum) {
        maximum_ = maximum;
        host_.setGaugeMaximum(maximum);
    }
    void step() { host_.setGaugePosition(++position_); }
    void finish() {
        position_ = maximum_;
        host_.setGaugePosition(position_);
    }
    int maximum() const { return maximum_; }
    int position() const { return position_; }

  private:
    JobHost& host_;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace dksvc

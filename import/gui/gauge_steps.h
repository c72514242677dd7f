// The gauge of a run's window, driven one row at a time: the gauge repaints on every change,
// so a row only moves it when the bar or the percentage would show the difference.
#pragma once

#include "gauge.h"

namespace gorn {

inline void StepGauge(ui::Gauge& gauge, int position) {
    const long long maximum = gauge.maxValue(), now = gauge.progress();
    if (position >= maximum || maximum == 0 || position * 100 / maximum != now * 100 / maximum ||
        position * gauge.width() / maximum != now * gauge.width() / maximum)
        gauge.setProgress(position);
}

}  // namespace gorn

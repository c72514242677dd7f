/*
 * Waits by pumping the event loop until a clock in milliseconds since midnight has moved on by the
 * requested amount. The clock is the real time of day, unless setTimeOfDaySource has installed
 * another.
 */
#include "delay.h"

#include <QCoreApplication>

namespace ui {
namespace {
std::function<int()> gClock;
int now() { return gClock ? gClock() : TimeToMSec(QTime::currentTime()); }
}  // namespace

int TimeToMSec(const QTime& t) {
    return ((t.hour() * 3600 + t.minute() * 60 + t.second()) * 1000) + t.msec();
}

void Delay(int ms, bool userInput) {
    if (ms <= 0) return;
    const QEventLoop::ProcessEventsFlags flags =
        userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    const int start = now();
    for (;;) {
        int current = now();
        // For example, a start of 86,399,900 and a reading of 50 give 86,400,050, so 150 ms have
        // passed.
        if (current < start) current += 86'400'000;  // midnight has passed
        if (current - start >= ms) return;
        QCoreApplication::processEvents(flags);
    }
}

void setTimeOfDaySource(std::function<int()> source) { gClock = std::move(source); }

}  // namespace ui

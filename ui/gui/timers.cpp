/*
 * Wraps a single-shot precise QTimer whose timeout runs the job through guarded. Also provides a
 * pump that calls processEvents only when its interval has passed since the last processing, or
 * when forced.
 */
#include "timers.h"

#include <QCoreApplication>

#include "error_box.h"

namespace ui {

StartTimer::StartTimer(QObject* owner, int intervalMs, std::function<void()> job)
    : QObject(owner), job_(std::move(job)) {
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5% early
    connect(&timer_, &QTimer::timeout, this, [this] { guarded(job_); });
}

void StartTimer::start() { timer_.start(); }
void StartTimer::stop() { timer_.stop(); }

MessagePump::MessagePump(int intervalMs) : interval_(intervalMs) { clock_.start(); }

void MessagePump::pump(bool force) {
    // The clock restarts only after events were processed, not on every call. For example, with
    // the default 30 ms and calls 10 ms apart, only about every third call processes events.
    if (!force && clock_.elapsed() < interval_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    clock_.restart();
}

}  // namespace ui

// One-shot start timers and the throttled message pump of long jobs.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

// Fires once, interval milliseconds after start(); its job runs whole inside the timer event
// (it may open modal windows and pump messages); an exception that leaves it goes to the
// standard error box. Stopping it before it fires cancels the job.
class StartTimer : public QObject {
    Q_OBJECT
public:
    StartTimer(QObject* owner, int intervalMs, std::function<void()> job);
    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> job_;
};

// Processes pending window messages at most every intervalMs (so that per-record calls cost
// no system call), and always when forced (the points between steps of a job).
class MessagePump {
public:
    explicit MessagePump(int intervalMs = 30);
    void pump(bool force = false);

private:
    int interval_;
    QElapsedTimer clock_;
};

}  // namespace ui

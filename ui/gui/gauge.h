// A horizontal progress gauge: maximum, progress, the percentage in the middle, bar and
// background colours; it repaints at once on every change (the jobs that drive it process
// messages only now and then).
#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    int maxValue() const { return max_; }
    void setMaxValue(int v);
    int progress() const { return progress_; }
    void setProgress(int v);
    void addProgress(int delta) { setProgress(progress_ + delta); }
    // For a job that moves the gauge one record at a time: moves it only when the bar or the
    // percentage would show the difference, and always onto the maximum, so that the repaint
    // on every change costs nothing on the rows between.
    void stepTo(int v);
    // Whole percent done, truncated; 0 for a maximum of 0.
    int percentDone() const;
    QString percentText() const;

    void setForeColor(const QColor& c);
    void setBackColor(const QColor& c);
    QColor foreColor() const { return fore_; }
    QColor backColor() const { return back_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void changed();
    int max_ = 100;
    int progress_ = 0;
    QColor fore_ = Qt::black;
    QColor back_ = Qt::white;
};

}  // namespace ui

/*
 * Draws a bordered horizontal bar whose filled width is progress over maximum. The percentage is
 * drawn twice under two clips, so it contrasts with both parts. Every setter clamps its value and
 * calls changed, which repaints at once.
 */
#include "gauge.h"

#include <QPainter>

namespace ui {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

void Gauge::setMaxValue(int v) {
    max_ = v < 0 ? 0 : v;
    // Keeps progress_ within 0 to max_ when the maximum shrinks.
    if (progress_ > max_) progress_ = max_;
    changed();
}

void Gauge::setProgress(int v) {
    progress_ = v < 0 ? 0 : (v > max_ ? max_ : v);
    changed();
}

void Gauge::stepTo(int v) {
    const long long maximum = max_, now = progress_;
    // For example, with maximum 1000 and width 200, a move from 3 to 4 changes neither the percent
    // (0) nor the pixel (0), so there is no repaint; at 5 the bar reaches pixel 1.
    if (v >= maximum || maximum == 0 || v * 100 / maximum != now * 100 / maximum ||
        v * width() / maximum != now * width() / maximum)
        setProgress(v);
}

int Gauge::percentDone() const {
    return max_ == 0 ? 0 : int((long long)progress_ * 100 / max_);
}

QString Gauge::percentText() const { return QString::number(percentDone()) + QLatin1Char('%'); }

void Gauge::setForeColor(const QColor& c) {
    fore_ = c;
    changed();
}

void Gauge::setBackColor(const QColor& c) {
    back_ = c;
    changed();
}

void Gauge::changed() {
    // repaint rather than update paints now, even while the driving job is not processing events.
    if (isVisible()) repaint();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    p.fillRect(r, back_);
    // For example, an inner width of 198 and progress 30 of 100 give 5940 / 100 = 59 pixels.
    const int filled = max_ == 0 ? 0 : int((long long)r.width() * progress_ / max_);
    const QRect bar(r.left(), r.top(), filled, r.height());
    p.fillRect(bar, fore_);
    // the percentage reads in the bar's colours where the bar is, in the reverse elsewhere
    const QString text = percentText();
    p.setClipRect(bar);
    p.setPen(back_);
    p.drawText(r, Qt::AlignCenter, text);
    // The second clip starts one pixel right of the bar and covers the rest of the inner width.
    p.setClipRect(QRect(bar.right() + 1, r.top(), r.width() - filled, r.height()));
    p.setPen(fore_);
    p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace ui

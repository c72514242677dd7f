#include "window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

namespace ui {
namespace {

bool fixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// Windows of one kind get the same frame from the window manager: the kind is what decides
// the decorations (the type of window, a title, and resize borders).
quint64 kindOf(const QWidget* w) {
    const Qt::WindowFlags decisive = Qt::WindowType_Mask | Qt::FramelessWindowHint |
                                     Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    return (quint64(uint(w->windowFlags() & decisive)) << 1) | (fixedSize(w) ? 1u : 0u);
}

QHash<quint64, QMargins>& framesByKind() {
    static QHash<quint64, QMargins> frames;
    return frames;
}

// The window system shows the window and reports its real frame.
bool framed(const QWidget* w) {
    const QWindow* h = w->windowHandle();
    return h && w->isVisible() && h->isExposed();
}

// r moved into area as far as it fits: a rectangle larger than area keeps its top left corner there.
QRect movedInside(QRect r, const QRect& area) {
    r.moveLeft(qMax(area.left(), qMin(r.left(), area.left() + area.width() - r.width())));
    r.moveTop(qMax(area.top(), qMin(r.top(), area.top() + area.height() - r.height())));
    return r;
}

void place(QWidget* w, const QRect& outer, const QMargins& frame) {
    QRect client = outer.marginsRemoved(frame);
    if (fixedSize(w)) client.setSize(w->size());
    w->setGeometry(client);
}

// Follows one window: keeps its frame each time it is framed, and puts a window that was
// placed with an assumed frame where it was meant to be once the real frame is known.
class FrameWatch : public QObject {
public:
    static constexpr const char* kName = "dk_frame_watch";
    explicit FrameWatch(QWidget* w) : QObject(w), window_(w) { setObjectName(QLatin1String(kName)); }

    void follow() {
        QWindow* h = window_->windowHandle();
        if (h == handle_) return;
        if (handle_) handle_->removeEventFilter(this);
        handle_ = h;
        if (h) h->installEventFilter(this);
    }

    std::optional<QMargins> seen;
    // How the window was placed while it was not framed, with the frame assumed: done again
    // once the real frame is known, when that differs.
    std::function<void()> placeAgain;
    QMargins assumed;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose && framed(window_)) {
            const QMargins real = windowFrame(window_);  // learns it
            if (placeAgain) {
                const std::function<void()> again = std::move(placeAgain);
                placeAgain = nullptr;
                if (real != assumed) again();
            }
        }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWindow> handle_;
};

FrameWatch* watchOf(const QWidget* w) {
    // found by name: the class has no meta-object of its own
    return static_cast<FrameWatch*>(
        w->findChild<QObject*>(QLatin1String(FrameWatch::kName), Qt::FindDirectChildrenOnly));
}

FrameWatch* ensureWatch(QWidget* w) {
    if (!w->windowHandle()) (void)w->winId();  // the native window, to be followed
    FrameWatch* watch = watchOf(w);
    if (!watch) watch = new FrameWatch(w);
    watch->follow();  // also after the native window was made again
    return watch;
}

// Places w by its outer rectangle; again places it the same way once it is framed.
void placeOuter(QWidget* w, const QRect& outer, std::function<void()> again) {
    FrameWatch* watch = ensureWatch(w);
    const QMargins frame = windowFrame(w);
    place(w, outer, frame);
    watch->placeAgain = framed(w) ? nullptr : std::move(again);
    watch->assumed = frame;
}

}  // namespace

QMargins windowFrame(const QWidget* w) {
    const QWindow* h = w->windowHandle();
    if (framed(w)) {
        const QMargins m = h->frameMargins();
        // a maximised or minimised window may have a frame of its own
        if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
            framesByKind().insert(kindOf(w), m);
            if (FrameWatch* watch = watchOf(w)) watch->seen = m;
        }
        return m;
    }
    if (const FrameWatch* watch = watchOf(w); watch && watch->seen) return *watch->seen;
    const auto known = framesByKind().constFind(kindOf(w));
    if (known != framesByKind().cend()) return *known;
    return h ? h->frameMargins() : QMargins();  // some platforms know it beforehand
}

QRect outerGeometry(const QWidget* w) {
    // A window placed with an assumed frame and not framed since stands where that frame put it.
    if (const FrameWatch* watch = watchOf(w); watch && watch->placeAgain && !framed(w))
        return w->geometry().marginsAdded(watch->assumed);
    return w->geometry().marginsAdded(windowFrame(w));
}

void setOuterGeometry(QWidget* w, const QRect& outer) {
    placeOuter(w, outer, [w, outer] { setOuterGeometry(w, outer); });
}

void centreWindow(QWidget* w, const QWidget* over) {
    ensureWatch(w);
    QScreen* screen = over ? over->screen() : w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect target = over ? outerGeometry(over) : area;
    const QSize size = w->size().grownBy(windowFrame(w));
    QRect outer(target.topLeft() + QPoint((target.width() - size.width()) / 2,
                                          (target.height() - size.height()) / 2),
                size);
    if (!area.isEmpty()) outer = movedInside(outer, area);
    // the size counts in the real frame, once known
    placeOuter(w, outer, [w, o = QPointer<const QWidget>(over)] { centreWindow(w, o); });
}

QRect reachablePlacement(const QRect& outer, int titleHeight, bool fixedSize, const QList<QRect>& areas) {
    if (areas.isEmpty()) return outer;
    const QRect title(outer.left(), outer.top(), outer.width(), qMax(1, titleHeight));
    const int grip = qMin(kTitleGrip, outer.width());
    for (const QRect& area : areas) {
        const QRect onIt = title & area;
        if (!onIt.isEmpty() && 2 * onIt.height() >= title.height() && onIt.width() >= grip) return outer;
    }
    QRect area = areas.front();
    qint64 most = 0;
    for (const QRect& a : areas) {
        const QRect common = outer & a;
        const qint64 overlap = qint64(common.width()) * common.height();
        if (!common.isEmpty() && overlap > most) {
            most = overlap;
            area = a;
        }
    }
    QRect moved = outer;
    if (!fixedSize) moved.setSize(outer.size().boundedTo(area.size()));
    return movedInside(moved, area);
}

void setStoredOuterGeometry(QWidget* w, const QRect& outer) {
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
    for (QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) areas << s->availableGeometry();
    // The title bar is the top of the frame; as long as the window system has not framed a
    // window of its kind, and where it draws a thinner frame or none, it is as high as the
    // style draws one.
    const QMargins frame = windowFrame(w);
    const int titleHeight =
        qMax(frame.top(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w));
    // a window of fixed size keeps its own
    const QRect stored = fixedSize(w) ? QRect(outer.topLeft(), w->size().grownBy(frame)) : outer;
    const QRect at = reachablePlacement(stored, titleHeight, fixedSize(w), areas);
    // once the real frame is known, from the stored placement again
    placeOuter(w, at, [w, outer] { setStoredOuterGeometry(w, outer); });
}

void trackWindowFrame(QWidget* w) { ensureWatch(w); }

}  // namespace ui

/*
 * Implements a top-level window that can run its own nested event loop for modal showing, with a
 * modal result and a close action. It also maps Enter and Esc to its default and cancel buttons
 * and can preview keys through an application-wide event filter. loop_ is set only while showModal
 * runs; closeEvent, setModalResult and the destructor use it to end that loop. The subclass
 * handlers all run inside guarded, so their exceptions reach the error box.
 */
#include "form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWindow>

#include "error_box.h"
#include "window_frame.h"

namespace ui {

Form::Form(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags | Qt::Window) {}

// A form destroyed while showModal waits ends that loop; the key-preview filter is installed on
// the whole application and is removed here.
Form::~Form() {
    if (loop_) loop_->exit();
    if (keyPreview_) qApp->removeEventFilter(this);
}

QRect Form::bounds() const { return outerGeometry(this); }

void Form::setBounds(const QRect& outer) {
    // Creates the native window first, so the outer geometry can be applied before the first show.
    if (!windowHandle()) create();
    setOuterGeometry(this, outer);
}

void Form::setStoredBounds(const QRect& outer) {
    if (!windowHandle()) create();
    setStoredOuterGeometry(this, outer);
}

void Form::setDesignBounds(int left, int top, int width, int height) {
    setBounds(QRect(left, top, width, height));
}

void Form::setFixedDialog(int clientWidth, int clientHeight) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(clientWidth, clientHeight);
    // centred_ makes every non-spontaneous show centre the window on the screen.
    centred_ = true;
}

WindowKind Form::windowKind() const {
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) return WindowKind::Minimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return WindowKind::Maximized;
    return WindowKind::Normal;
}

void Form::setWindowKind(WindowKind kind) {
    switch (kind) {
        case WindowKind::Normal: setWindowState(Qt::WindowNoState); break;
        case WindowKind::Minimized: setWindowState(Qt::WindowMinimized); break;
        case WindowKind::Maximized: setWindowState(Qt::WindowMaximized); break;
    }
}

int Form::showModal() {
    // A second call while the loop runs returns mrNone at once.
    if (loop_) return mrNone;
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    show();  // the show handler may already close the window
    // The loop runs only if the show handler left the window open; otherwise it would wait for a
    // close that has already happened.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    // Leaves the window hidden however the loop ended.
    if (isVisible()) hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void Form::setModalResult(int result) {
    modalResult_ = result;
    // Only a non-zero result inside the modal loop closes the window. If closeEvent refuses, it
    // resets modalResult_ to mrNone.
    if (loop_ && result != mrNone) close();
}

void Form::showNonModal() {
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    // The window shown over is the modal widget unless that is this form, else the active window
    // unless that is this form, else none.
    QWidget* over = modal && modal != this ? modal : active != this ? active : nullptr;
    create();
    if (windowHandle() && !isVisible()) {
        // the window manager stacks it above that window, and a modal one does not block it
        windowHandle()->setTransientParent(over ? over->windowHandle() : nullptr);
        // Records whether a transient parent was set, so hideEvent knows to replace it.
        standsForAnother_ = windowHandle()->transientParent() != nullptr;
    }
    // In front of that window, which keeps the keyboard: window managers are asked not to
    // activate it, and where the platform activates every window shown, the keyboard is
    // given back.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
    if (active && active != this) active->activateWindow();
}

void Form::setButtonResult(QAbstractButton* b, int result) {
    // Goes through setModalResult, so a click closes the window only inside showModal.
    connect(b, &QAbstractButton::clicked, this, [this, result] { setModalResult(result); });
}

void Form::setKeyPreview(bool on) {
    if (on == keyPreview_) return;
    keyPreview_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::showEvent(QShowEvent* e) {
    // Spontaneous shows come from the window system, for example on restoring from minimized; the
    // handlers and centring run only on shows the program asks for.
    if (!e->spontaneous()) {
        trackWindowFrame(this);
        if (centred_) centreWindow(this, nullptr);
        guarded([this] { formShow(); });
    }
    QWidget::showEvent(e);
}

void Form::hideEvent(QHideEvent* e) {
    if (!e->spontaneous()) {
        guarded([this] { formHide(); });
        // hidden, it no longer stands for the window it was shown over, which may go; only
        // for its owner, if it has one
        if (standsForAnother_ && windowHandle()) {
            QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
            windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
        }
        standsForAnother_ = false;
    }
    QWidget::hideEvent(e);
}

void Form::closeEvent(QCloseEvent* e) {
    bool may = false;
    guarded([&] { may = closeQuery(); });
    // Inside showModal the window is only hidden, whatever closeAction_ says, so that showModal
    // can return; formClose may still change the action.
    CloseAction action = loop_ ? CloseAction::Hide : closeAction_;
    if (may) {
        // A close with no result set, from the title bar or the system menu, yields mrCancel.
        if (loop_ && modalResult_ == mrNone) modalResult_ = mrCancel;
        // A formClose that throws refuses the close.
        if (!guarded([&] { formClose(action); })) action = CloseAction::None;
    }
    if (!may || action == CloseAction::None) {
        e->ignore();
        // A refused close keeps the modal loop running, and the result that asked to close is
        // dropped.
        if (loop_) modalResult_ = mrNone;
        return;
    }
    e->accept();
    // Makes loop.exec in showModal return once this event is done.
    if (loop_) loop_->exit();
    // deleteLater rather than delete, because the form is still inside its own event handler.
    if (action == CloseAction::Free) deleteLater();
}

void Form::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // The keypad modifier is ignored, so the keypad Enter counts as a plain Enter.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        // A focused, enabled button takes Enter for itself; otherwise the default button does, as
        // when Enter is pressed in an edit.
        QAbstractButton* b = focused && focused->isEnabled() ? focused : defaultButton_.data();
        if (b && b->isVisible() && b->isEnabled()) {
            b->click();
            return;
        }
    }
    if (plain && key == Qt::Key_Escape && cancelButton_ && cancelButton_->isVisible() &&
        cancelButton_->isEnabled()) {
        cancelButton_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Form::eventFilter(QObject* o, QEvent* e) {
    if (keyPreview_ && e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only the first delivery counts: an unaccepted key then travels up to the parents
        // of its receiver as the same event, and passes through here again.
        const bool propagated = e == lastPreviewed_ && previewedAt_ && w != previewedAt_ &&
                                w && w->isAncestorOf(previewedAt_);
        // The filter sees the whole application's events, so only keys for widgets of this window
        // are previewed.
        if (w && !propagated && w->window() == this) {
            lastPreviewed_ = e;
            previewedAt_ = w;
            bool swallow = false;
            guarded([&] { swallow = previewKey(static_cast<QKeyEvent*>(e)); });
            // Returning true stops the key before it reaches its receiver.
            if (swallow) return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace ui

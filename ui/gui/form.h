// A top-level window of the programs, with the behaviour their windows rely on:
// - modal showing with a modal result (closing by the title bar or the system menu gives
//   mrCancel, 2); setting a result closes the modal window;
// - default (Enter) and cancel (Esc) buttons, buttons that set a modal result;
// - non-modal showing that stays usable beside a modal window;
// - close queries and a close action (hide, free, or refuse);
// - key preview: the window sees every key before the control with the focus;
// - a tag number, and placements in outer bounds (frame included) as the settings store them;
// - show, hide and close handlers run through the standard error box.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <map>

class QEventLoop;

namespace ui {

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

enum class CloseAction { None, Hide, Free };
enum class WindowKind { Normal, Minimized, Maximized };

// The kind of window that showNonModal needs: Qt tells the window manager which window one of
// this kind stands for (WM_TRANSIENT_FOR), never that of a plain Qt::Window.
inline constexpr Qt::WindowFlags kNonModalWindow = Qt::Dialog;

class Form : public QWidget {
    Q_OBJECT
public:
    // A top-level window; the owner (if any) only keeps it above itself.
    explicit Form(QWidget* owner = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~Form() override;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Outer bounds (frame included): left, top, width, height; measured the same way whether
    // the window is shown or not (see window_frame.h), so what is read is what is set. A
    // window of fixed size only moves.
    QRect bounds() const;
    void setBounds(const QRect& outer);
    // A placement stored from an earlier run: as setBounds, but where it would leave the title
    // bar out of reach on the screens there are now, the window opens moved onto the screen
    // (see reachablePlacement in window_frame.h).
    void setStoredBounds(const QRect& outer);
    // The placement the window has before any stored one is applied.
    void setDesignBounds(int left, int top, int width, int height);
    // A dialog that cannot be resized, with client size w x h; centred on the screen when shown.
    void setFixedDialog(int clientWidth, int clientHeight);
    void setCentredOnScreen(bool on) { centred_ = on; }

    WindowKind windowKind() const;
    void setWindowKind(WindowKind kind);

    // Shows the window modally and returns its modal result once it has closed.
    int showModal();
    bool inModalLoop() const { return loop_ != nullptr; }
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);

    // Shows the window in front of the window it is shown over (the modal one, else the active
    // one), which keeps the keyboard; a modal window leaves it usable. Until it hides, it
    // stands for that window, and the window manager keeps it above it: for a window of the
    // kind kNonModalWindow (a plain one comes up wherever the window manager puts it).
    void showNonModal();

    void setDefaultButton(QAbstractButton* b) { defaultButton_ = b; }
    void setCancelButton(QAbstractButton* b) { cancelButton_ = b; }
    // A click on the button sets the window's modal result.
    void setButtonResult(QAbstractButton* b, int result);

    void setCloseAction(CloseAction a) { closeAction_ = a; }
    void setKeyPreview(bool on);

protected:
    // Handlers for subclasses; exceptions that leave them go to the standard error box.
    virtual void formShow() {}
    virtual void formHide() {}
    virtual bool closeQuery() { return true; }
    virtual void formClose(CloseAction& action) { (void)action; }
    // Sees every key pressed in the window first; true swallows it.
    virtual bool previewKey(QKeyEvent* e) {
        (void)e;
        return false;
    }

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int tag_ = 0;
    int modalResult_ = mrNone;
    bool centred_ = false;
    bool keyPreview_ = false;
    // The key event last previewed and where: its propagation to the parents is not new.
    const QEvent* lastPreviewed_ = nullptr;
    QPointer<QWidget> previewedAt_;
    CloseAction closeAction_ = CloseAction::Hide;
    QEventLoop* loop_ = nullptr;
    bool standsForAnother_ = false;  // by showNonModal, until hidden
    QPointer<QAbstractButton> defaultButton_;
    QPointer<QAbstractButton> cancelButton_;
};

}  // namespace ui

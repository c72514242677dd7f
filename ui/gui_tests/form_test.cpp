// Windows: modal results, default and cancel buttons, close queries, key preview, windows
// beside a modal one; and the standard error box around handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>

#include "application.h"
#include "error_box.h"
#include "form.h"
#include "gui_test_util.h"
#include "timers.h"

#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <optional>
#include <stdexcept>

#include "dbe/error.h"

// A database error with the NoSuchTable code and a message; guarded is expected to show that
// message as given, just as it shows a std::runtime_error's.
static dbe::Error dbe_like_error() {
    return dbe::Error(dbe::code::NoSuchTable, {}, "Table does not exist: SPISOK32");
}

using guitest::answerNextModal;
using ui::Form;

namespace {

// A 200×80 fixed form with OK and Cancel buttons and an edit; its counters and flags let the tests
// watch the form's show, hide, close-query and key-preview hooks.
class Dialog : public Form {
public:
    QPushButton* ok = new QPushButton("&OK", this);
    QPushButton* cancel = new QPushButton("&Cancel", this);
    QLineEdit* edit = new QLineEdit(this);
    bool refuseClose = false;
    bool swallowX = false;
    QString previewed;
    int shows = 0, hides = 0;

    Dialog() {
        setFixedDialog(200, 80);
        ok->setObjectName("ok");
        cancel->setObjectName("cancel");
        ok->setGeometry(10, 40, 80, 25);
        cancel->setGeometry(100, 40, 80, 25);
        edit->setGeometry(10, 10, 180, 20);
        setButtonResult(ok, ui::mrOk);
        // Cancel's result 4 differs from OK's, so each case can tell which button closed the form;
        // the cases expect 1 from OK.
        setButtonResult(cancel, 4);
        setDefaultButton(ok);
        setCancelButton(cancel);
        // With key preview on, previewKey sees each key before the focused widget does.
        setKeyPreview(true);
    }

protected:
    void formShow() override { ++shows; }
    void formHide() override { ++hides; }
    bool closeQuery() override { return !refuseClose; }
    // Every key's text is recorded; returning true swallows the key, here only X and only while
    // swallowX is set.
    bool previewKey(QKeyEvent* e) override {
        previewed += e->text();
        return swallowX && e->key() == Qt::Key_X;
    }
};

// act runs inside the modal loop; cancelShown sets whether Cancel is visible; result is what
// showModal() must return.
struct ModalCase {
    const char* name;
    std::function<void(Dialog*)> act;
    bool cancelShown;
    int result;
};

}  // namespace

TEST(Form, ModalResultsOfButtonsKeysAndCloseBox) {
    // The close box gives mrCancel; Esc gives the result of Cancel, 4, only while Cancel is
    // visible, and with Cancel hidden Esc leaves the form up, so that case ends it with result 7
    // by itself.
    const ModalCase cases[] = {
        {"button", [](Dialog* d) { QTest::mouseClick(d->ok, Qt::LeftButton); }, true, 1},
        {"cancel button", [](Dialog* d) { QTest::mouseClick(d->cancel, Qt::LeftButton); }, true, 4},
        {"close box", [](Dialog* d) { d->close(); }, true, ui::mrCancel},
        {"Esc with the cancel button", [](Dialog* d) { QTest::keyClick(d->edit, Qt::Key_Escape); },
         true, 4},
        {"Esc without it does nothing",
         [](Dialog* d) {
             QTest::keyClick(d->edit, Qt::Key_Escape);
             EXPECT_TRUE(d->isVisible());
             d->setModalResult(7);
         },
         false, 7},
        {"Enter in an edit: default button",
         [](Dialog* d) { QTest::keyClick(d->edit, Qt::Key_Return); }, true, 1},
        {"Enter on a focused button clicks that one",
         [](Dialog* d) {
             // Enter on a focused button clicks that button, not the default one, so the result is
             // Cancel's 4.
             d->cancel->setFocus();
             QTest::keyClick(d->cancel, Qt::Key_Return);
         },
         true, 4},
    };
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        d.cancel->setVisible(c.cancelShown);
        answerNextModal([&](QWidget* m) {
            ASSERT_EQ(m, &d);
            // Focus goes to the edit first, so that keys reach it and Enter in it means the
            // default button.
            d.edit->setFocus();
            c.act(&d);
        });
        EXPECT_EQ(d.showModal(), c.result);
        EXPECT_FALSE(d.isVisible());
        // Each showModal() calls formShow and formHide exactly once.
        EXPECT_EQ(d.shows, 1);
        EXPECT_EQ(d.hides, 1);
    }
}

TEST(Form, CloseQueryKeepsTheWindowAndKeyPreviewSeesKeysFirst) {
    Dialog d;
    // A refused close keeps the form up with no result; key preview swallows x.
    d.refuseClose = true;
    d.swallowX = true;
    answerNextModal([&](QWidget*) {
        d.close();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.modalResult(), ui::mrNone);
        d.edit->setFocus();
        // previewKey records all three keys, but the edit gets only a and b.
        QTest::keyClicks(d.edit, "axb");
        // Once the close is allowed, closing gives mrCancel.
        d.refuseClose = false;
        d.close();
    });
    EXPECT_EQ(d.showModal(), ui::mrCancel);
    EXPECT_EQ(d.previewed, "axb");
    EXPECT_EQ(d.edit->text(), "ab");  // x swallowed before the edit saw it
}

namespace {
// Tracks whether a window is blocked by a modal one (Qt tells windows when that changes).
struct BlockWatch : QObject {
    bool blocked = false;
    // Returning false lets every event go on to the window; the filter only notes the changes.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) blocked = true;
        if (e->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
    }
};
}  // namespace

TEST(Form, HiddenNotDestroyedAndUsableBesideAModalWindow) {
    // A window shown with showNonModal from inside a modal one stays usable, while one shown
    // plainly is blocked by the modal window.
    Form records;  // lives for the whole run, shown from inside a modal window
    Form plain;
    records.resize(100, 50);
    plain.resize(100, 50);
    BlockWatch recordsWatch, plainWatch;
    records.installEventFilter(&recordsWatch);
    plain.installEventFilter(&plainWatch);
    QPointer<Form> alive(&records);
    Dialog modal;
    answerNextModal([&](QWidget*) {
        records.showNonModal();
        plain.show();
        guitest::waitFor([&] { return plainWatch.blocked; });
        EXPECT_TRUE(plainWatch.blocked);
        EXPECT_FALSE(recordsWatch.blocked);
        // close() only hides the form: the QPointer still holds it afterwards.
        records.close();
        modal.close();
    });
    modal.showModal();
    EXPECT_TRUE(alive);  // closed means hidden
    EXPECT_FALSE(records.isVisible());
}

TEST(ErrorBox, AnExceptionInATimerOrMenuHandlerIsShownAndTheProgramGoesOn) {
    QStringList shown;
    // The handler collects messages instead of showing a box; both the timer's and the action's
    // exceptions must reach it, in that order.
    ui::setErrorBoxHandler([&](const QString& m) { shown << m; });
    ui::StartTimer timer(qApp, 10, [] { throw std::runtime_error("Ошибка таймера"); });
    timer.start();
    EXPECT_TRUE(guitest::waitFor([&] { return !shown.isEmpty(); }));
    QAction action;
    bool after = false;
    QObject::connect(&action, &QAction::triggered, [&] {
        // guarded returns false when its body threw, so after is set only if the program goes on
        // past the handled error.
        if (!ui::guarded([] { throw dbe_like_error(); })) after = true;
    });
    action.trigger();
    // The handler is reset so that later tests get the real message box.
    ui::setErrorBoxHandler(nullptr);
    EXPECT_EQ(shown, (QStringList{"Ошибка таймера", "Table does not exist: SPISOK32"}));
    EXPECT_TRUE(after);
}

// Without a handler guarded shows a real modal message box; the answer reads its text and clicks
// OK to end it.
TEST(ErrorBox, TheRealBoxShowsTheMessage) {
    QString text;
    answerNextModal([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_TRUE(box);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ui::guarded([] { throw std::runtime_error("Ошибка"); });
    EXPECT_EQ(text, "Ошибка");
}

// The expected place is the box frame centred on the active window's frame, or on the screen's
// available area, then moved inside that area. With the window at (0,0,200,60) and a
// 300-pixel-wide box, x = 0 + (200 − 300)/2 = −50, which is clamped up to the area's left edge.
TEST(ErrorBox, CentredOnTheActiveWindowOrTheScreen) {
    ASSERT_TRUE(guitest::waitForWindowManager());
    struct Case {
        const char* name;
        std::optional<QRect> window;  // active while the error comes; none: the screen
    };
    const Case cases[] = {
        {"on the active window", QRect(150, 120, 620, 330)},
        {"a window wider than the box, off centre", QRect(20, 300, 760, 160)},
        {"inside the screen when the window is at its edge", QRect(0, 0, 200, 60)},
        {"on the screen without an active window", std::nullopt},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form w;
        w.setWindowTitle("Наладка для программы \"Данник\"");
        if (c.window) {
            w.setBounds(*c.window);
            w.show();
            w.activateWindow();
            ASSERT_TRUE(guitest::waitFramed(&w));
            ASSERT_TRUE(guitest::waitFor([&] { return QApplication::activeWindow() == &w; }));
        } else {
            // With no window in a case, it waits until the previous case's window has stopped
            // being the active one.
            ASSERT_TRUE(guitest::waitFor([] { return QApplication::activeWindow() == nullptr; }));
        }
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            ASSERT_TRUE(box);
            ASSERT_TRUE(guitest::waitFramed(box));
            const QRect area = box->screen()->availableGeometry();
            const QRect target = c.window ? guitest::frameOf(&w) : area;
            const QSize size = guitest::frameOf(box).size();
            QPoint at = target.topLeft() + QPoint((target.width() - size.width()) / 2,
                                                  (target.height() - size.height()) / 2);
            // Clamped so that the whole frame fits: from the area's left edge to its right edge
            // less the box's width, and the same for the top.
            at.setX(qBound(area.left(), at.x(), area.left() + area.width() - size.width()));
            at.setY(qBound(area.top(), at.y(), area.top() + area.height() - size.height()));
            EXPECT_TRUE(guitest::frameComesTo(box, QRect(at, size)));
            if (guitest::underWindowManager()) guitest::saveScreenShot(QStringLiteral("ErrorBox-%1").arg(++shot));
            box->button(QMessageBox::Ok)->click();
        });
        ui::guarded([] {
            throw std::runtime_error("Table does not exist.\nTable: /home/user/dannik/SPRAV/K1REG.dbf");
        });
        // Hidden, so that the next case starts from its own window, or from none.
        w.hide();
    }
}

TEST(Application, HintOfTheHighlightedItemGoesToTheHandler) {
    QStringList hints;
    ui::setHintHandler([&](const QString& h) { hints << h; });
    QWidget w;
    QMenu menu(&w);
    QAction* a = menu.addAction("&Функции");
    a->setStatusTip("Функции, выполняемые программой");
    // Shows the tip as the item is highlighted; the empty tip sent next stands for the highlight
    // leaving, and the handler gets both, the second empty.
    a->showStatusText(&w);
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(&w, &leave);
    ui::setHintHandler(nullptr);
    EXPECT_EQ(hints, (QStringList{"Функции, выполняемые программой", ""}));
}

TEST(Application, HourglassAndDefaultCursor) {
    ui::setHourglassCursor();
    // The override cursors stack in Qt; a single setDefaultCursor must still leave no override at
    // all.
    ui::setHourglassCursor();  // a second call does not stack
    EXPECT_TRUE(ui::hourglassCursor());
    ui::setDefaultCursor();
    EXPECT_FALSE(ui::hourglassCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

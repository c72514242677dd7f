// The open dialog's filter, folder and must-exist rules; the find dialog's settings and
// requests; Qt's standard dialogs in Russian.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include "find_dialog.h"
#include "gui_test_util.h"
#include "open_dialog.h"
#include "qt_translations.h"

namespace {

// Each case is a filter in the "description|patterns" form that setFilter takes, split by
// parseFileFilter at the bar and the patterns at semicolons. For "Все| *.* ;;" the test expects
// the description "Все" and the one pattern "*.*": the spaces around the pattern are trimmed and
// the empty pieces after the semicolons are dropped. A filter with no bar, as "*.txt", serves as
// both the description and the only pattern.
TEST(OpenDialog, FilterTextIsSplitIntoDescriptionAndPatterns) {
    struct Case {
        const char* filter;
        const char* description;
        QStringList patterns;
    };
    const std::vector<Case> cases = {
        {"Файлы КЛАДР (Kladr.dbf;Street.dbf)|Kladr.dbf;Street.dbf",
         "Файлы КЛАДР (Kladr.dbf;Street.dbf)",
         {"Kladr.dbf", "Street.dbf"}},
        {"Таблицы|*.dbf", "Таблицы", {"*.dbf"}},
        {"Все| *.* ;;", "Все", {"*.*"}},
        {"*.txt", "*.txt", {"*.txt"}},
    };
    for (const Case& c : cases) {
        const ui::FileFilter f = ui::parseFileFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(f.description, QString::fromUtf8(c.description)) << c.filter;
        EXPECT_EQ(f.patterns, c.patterns) << c.filter;
    }
}

// Names the dialog lists in its folder.
QStringList listed(QFileDialog* d) {
    // Empty when the dialog has no view named "listView", so a waitFor on the count just keeps
    // waiting instead of failing at once.
    QStringList names;
    auto* view = d->findChild<QAbstractItemView*>("listView");
    if (!view) return names;
    QAbstractItemModel* m = view->model();
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < m->rowCount(root); ++i) names << m->index(i, 0, root).data().toString();
    // Sorted, so that comparisons do not hang on the order in which the dialog's model happens to
    // list the files.
    names.sort();
    return names;
}

TEST(OpenDialog, ListsOnlyFilteredFilesOfTheInitialFolderAndReturnsTheChosenOne) {
    QTemporaryDir dir;
    // Opening for writing creates each file empty. Only the first two match the filter's patterns,
    // and "KLADR.DBF" matches "Kladr.dbf" only when the letter case is ignored.
    for (const char* name : {"KLADR.DBF", "street.dbf", "other.dbf", "notes.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* answer;  // file typed into the dialog; nullptr: cancel
        bool result;
        const char* chosen;
    };
    // Two runs: typing street.dbf and accepting, which returns true, and cancelling, which returns
    // false.
    for (const Case& c :
         std::vector<Case>{{"street.dbf", true, "street.dbf"}, {nullptr, false, ""}}) {
        ui::OpenDialog dlg;
        dlg.setTitle("Выбор файла классификатора");
        dlg.setFileName("Kladr.dbf");
        dlg.setFilter("Файлы КЛАДР (Kladr.dbf;Street.dbf)|Kladr.dbf;Street.dbf");
        dlg.setInitialDir(dir.path());
        QStringList seen;
        QString title, filter;
        bool readOnly = true;
        // The handler is armed before execute() enters its modal loop and runs inside that loop,
        // so every captured local is filled in by the time execute() returns.
        guitest::answerNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(d);
            // The dialog fills its list in its own time; waiting for both matching names keeps the
            // snapshot from being taken half filled.
            guitest::waitFor([&] { return listed(d).size() >= 2; });
            seen = listed(d);
            title = d->windowTitle();
            filter = d->selectedNameFilter();
            readOnly = d->testOption(QFileDialog::ReadOnly);
            if (!c.answer) return d->reject();
            guitest::chooseFile(d, c.answer);
        });
        EXPECT_EQ(dlg.execute(), c.result);
        EXPECT_EQ(seen, QStringList({"KLADR.DBF", "street.dbf"}))
            << "patterns match whatever the case";
        EXPECT_EQ(title, QString("Выбор файла классификатора"));
        // Only the start is checked, the description as the filter string gives it.
        EXPECT_TRUE(filter.startsWith("Файлы КЛАДР (Kladr.dbf;Street.dbf)"));
        EXPECT_FALSE(readOnly);
        // On success the result is the full path in the initial folder; on cancel it is the
        // proposed name, left exactly as set, with no folder.
        if (c.result)
            EXPECT_EQ(dlg.fileName(), QDir(dir.path()).filePath(c.chosen));
        else
            EXPECT_EQ(dlg.fileName(), QString("Kladr.dbf"));
    }
}

// Files written by other software carry names in any letter case: the proposed name, opened
// as it stands, and a typed name find the file whatever its case.
TEST(OpenDialog, ProposedOrTypedNameFindsTheFileWhateverItsCase) {
    QTemporaryDir dir;
    // The two files differ in letter case from every name the cases propose or type.
    for (const char* name : {"spisok.dbf", "SVBASE.DBF"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* typed;  // nullptr: the proposed name as it stands
        const char* chosen;
    };
    // Traced: the proposed "Spisok.dbf" finds spisok.dbf, the typed "SpisoK.DBF" finds spisok.dbf
    // as well, and "svbase.dbf" finds SVBASE.DBF; each result has the spelling on disk, not the
    // one asked for.
    for (const Case& c : std::vector<Case>{{nullptr, "spisok.dbf"}, {"SpisoK.DBF", "spisok.dbf"},
                                           {"svbase.dbf", "SVBASE.DBF"}}) {
        ui::OpenDialog dlg;
        dlg.setTitle("Выбор файла списка");
        dlg.setFileName("Spisok.dbf");
        dlg.setFilter("Список (*.dbf)|*.dbf");
        dlg.setInitialDir(dir.path());
        QString notice;
        guitest::answerNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(d);
            guitest::waitFor([&] { return listed(d).size() >= 2; });
            // A refused name shows Qt's notice, which would hold the dialog: note and close it
            // whenever it comes (the watch goes with the dialog, and ends when it closes).
            auto* watch = new QTimer(d);
            // Every 20 ms: if a message box is the active modal window, its text is kept and it is
            // closed, and the file dialog is rejected, so execute() returns false and the failure
            // on the next check reports the notice.
            QObject::connect(watch, &QTimer::timeout, d, [&notice, d, watch] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    notice = box->text();
                    box->accept();
                    d->reject();
                }
                // The watch removes itself only once the dialog is hidden, so it catches a notice
                // that comes at any point while the dialog is up.
                if (!d->isVisible()) watch->deleteLater();
            });
            watch->start(20);
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (c.typed) {
                ASSERT_TRUE(guitest::focusInWindow(d, edit));  // typing goes to the focused edit
                // Selecting everything first makes the typed name replace the proposed one instead
                // of being added to it.
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            }
            // With nothing typed, Return submits the proposed name as it stands.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        EXPECT_TRUE(dlg.execute()) << (c.typed ? c.typed : "proposed") << ": " << notice.toStdString();
        EXPECT_EQ(dlg.fileName(), QDir(dir.path()).filePath(c.chosen));
    }
}

// The proposed name, as the folder shown spells it: in the folder the dialog opens in and in
// each folder the user goes into, "Открыть" opens the proposed file at once. A folder without
// it leaves the name as it stands ("..": the button to the folder above).
TEST(OpenDialog, TheProposedNameIsSpelledAsTheFolderShownHoldsIt) {
    QTemporaryDir dir;
    const QDir top(dir.path());
    // Three folders: "low" holds the name in lower case, "up" in upper case, and "none" holds only
    // another file.
    for (const char* sub : {"low", "up", "none"}) ASSERT_TRUE(top.mkdir(sub));
    for (const char* name : {"low/spisok.dbf", "up/SPISOK.DBF", "none/doxod.dbf"}) {
        QFile f(top.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* start;          // the initial folder, below the temporary one
        QStringList entered;        // folders the user goes into (Enter on one), in order
        const char* name;           // the name the dialog then proposes
        const char* opened;         // the file "Открыть" opens; nullptr: it is disabled
    };
    // Traced for the last case: the dialog opens in "low" (name "spisok.dbf"), goes up to the top
    // folder, which holds only folders, then into "up", where the name becomes "SPISOK.DBF" and
    // Open opens up/SPISOK.DBF. In the top folder or in "none" the name stays "Spisok.dbf" and
    // Open is disabled.
    const std::vector<Case> cases = {
        {"", {}, "Spisok.dbf", nullptr},
        {"up", {}, "SPISOK.DBF", "up/SPISOK.DBF"},
        {"", {"low"}, "spisok.dbf", "low/spisok.dbf"},
        {"", {"up"}, "SPISOK.DBF", "up/SPISOK.DBF"},
        {"", {"none"}, "Spisok.dbf", nullptr},
        {"low", {"..", "up"}, "SPISOK.DBF", "up/SPISOK.DBF"},
    };
    for (const Case& c : cases) {
        const QString trace = QString::fromUtf8(c.start) + " > " + c.entered.join(" > ");
        SCOPED_TRACE(trace.toStdString());
        ui::OpenDialog dlg;
        dlg.setTitle("Выбор файла списка");
        dlg.setFileName("Spisok.dbf");
        dlg.setFilter("Список (Spisok.dbf)|Spisok.dbf");
        // An empty start means the temporary folder itself; only its first character is tested.
        dlg.setInitialDir(*c.start ? top.filePath(c.start) : top.path());
        QString name;
        bool enabled = true;
        guitest::answerNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(d);
            // the view the dialog shows, the list or the details
            auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // When the list is hidden, the details view is the one shown and the one that takes
            // the keys.
            if (view && !view->isVisible()) view = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(view && edit && box);
            QPushButton* open = box->button(QDialogButtonBox::Open);
            ASSERT_TRUE(open);
            for (const QString& folder : c.entered) {
                if (folder == "..") {
                    auto* up = d->findChild<QAbstractButton*>(QStringLiteral("toParentButton"));
                    ASSERT_TRUE(up);
                    // The folder before the click; the wait below ends once the dialog has moved
                    // out of it.
                    const QString below = d->directory().absolutePath();
                    up->click();
                    ASSERT_TRUE(guitest::waitFor([&] { return d->directory().absolutePath() != below; }));
                    continue;
                }
                QModelIndex at;
                // The folder's row is searched afresh on each pass, since the model may add rows
                // between passes; at ends up holding the matching row.
                ASSERT_TRUE(guitest::waitFor([&] {
                    const QModelIndex root = view->rootIndex();
                    for (int i = 0; i < view->model()->rowCount(root); ++i)
                        if (view->model()->index(i, 0, root).data().toString() == folder)
                            at = view->model()->index(i, 0, root);
                    return at.isValid() && !view->visualRect(at).isEmpty();  // listed and laid out
                })) << "folder not listed: " << folder.toStdString();
                view->setCurrentIndex(at);
                // Return on the current folder row enters it; the wait then ends when the folder
                // shown has that name.
                QTest::keyClick(view, Qt::Key_Return);
                ASSERT_TRUE(guitest::waitFor([&] { return d->directory().dirName() == folder; }));
            }
            // The result of this wait is not asserted: the values read next are checked after
            // execute(), so a timeout shows as a wrong name or state.
            guitest::waitFor([&] { return edit->text() == QString::fromUtf8(c.name) && open->isEnabled() == bool(c.opened); });
            name = edit->text();
            enabled = open->isEnabled();
            // Clicking Open accepts the dialog, so execute() returns true; a disabled Open leaves
            // rejecting it, which returns false.
            if (enabled)
                open->click();
            else
                d->reject();
        });
        EXPECT_EQ(dlg.execute(), bool(c.opened));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(enabled, bool(c.opened));
        if (c.opened) {
            EXPECT_EQ(dlg.fileName(), top.filePath(c.opened));
        }
    }
}

// The find dialog belongs to an owner window. Match case and whole word are hidden and the
// direction is shown; execute() returns while the dialog stays up, since it is not modal.
TEST(FindDialog, DownIsPresetCaseAndWordHiddenEveryPressIsARequest) {
    QWidget owner;
    ui::FindDialog d(&owner);
    d.setMatchCaseShown(false);
    d.setWholeWordShown(false);
    d.setDirectionShown(true);
    d.execute();
    ASSERT_TRUE(guitest::waitFramed(&d));
    EXPECT_FALSE(d.isModal());
    // The direction starts as down without any call to setDown.
    EXPECT_TRUE(d.down());
    auto boxes = d.findChildren<QCheckBox*>();
    // Both check boxes exist but are hidden; the direction group is the one shown.
    ASSERT_EQ(boxes.size(), 2);
    for (QCheckBox* b : boxes) EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(d.findChild<QGroupBox*>()->isVisible());
    // Both a click on the find button and Return in the edit each emit findRequested once, so two
    // requests are counted.
    QSignalSpy finds(&d, &ui::FindDialog::findRequested);
    d.findChild<QLineEdit*>()->setText("Иван");  // typed
    d.findButton()->click();
    // The direction is changed between the two requests and read back through down() afterwards.
    d.setDown(false);
    QTest::keyClick(d.findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(finds.count(), 2);
    EXPECT_EQ(d.findText(), QString("Иван"));
    EXPECT_FALSE(d.down());
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open for further requests";
    // The picture goes into the shots folder beside the build.
    guitest::saveShot(&d, "FindDialog");
}

TEST(QtTranslations, TheStandardDialogsSpeakRussian) {
    ASSERT_TRUE(ui::installQtTranslations()) << "Qt's Russian translations are not installed";
    QTemporaryDir dir;
    ui::OpenDialog dlg;
    dlg.setTitle("Выбор файла классификатора");
    dlg.setFilter("Файлы КЛАДР (Kladr.dbf;Street.dbf)|Kladr.dbf;Street.dbf");
    dlg.setInitialDir(dir.path());
    QStringList labels, buttons;
    guitest::answerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(d);
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            labels << d->findChild<QLabel*>(name)->text();
        for (QPushButton* b : d->findChild<QDialogButtonBox*>("buttonBox")->findChildren<QPushButton*>())
            buttons << b->text();
        // The dialog must be shown, and under a window manager framed, before its picture is
        // taken; the whole-screen picture is taken only there.
        ASSERT_TRUE(guitest::waitFramed(d));
        guitest::saveShot(d, "OpenDialog");
        if (guitest::underWindowManager()) guitest::saveScreenShot("OpenDialog-screen");
        d->reject();
    });
    dlg.execute();
    EXPECT_EQ(labels, QStringList({"Перейти к:", "&Имя файла:", "Типы файлов:"}));
    EXPECT_EQ(buttons, QStringList({"&Открыть", "Отмена"}));

    // The box is built with four standard buttons; the texts of three of them are checked in
    // Russian.
    QMessageBox box(QMessageBox::Question, "Вопрос", "Продолжать?",
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Нет");
}

}  // namespace

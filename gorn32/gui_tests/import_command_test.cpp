// The main window's import command: the open dialog of each kind, the source checks before
// any question (a missing file, the working folder chosen as the source), the two questions
// about emptying the working tables with every answer, a table in use or write-protected that
// stops the emptying before anything is emptied; and one import of overlapping DOS data
// through the main window, both duplicate windows, their marks and both inclusion runs, with
// the tables as they are afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

#include "../../core/tests/refusing_fs.h"
#include "../../import/tests/import_fixture.h"
#include "../../ui/gui_tests/gui_test_util.h"
#include "application.h"
#include "data_module.h"
#include "dbe/dbf_flags.h"
#include "dbe/file.h"
#include "error_box.h"
#include "import_commands.h"
#include "import_window.h"
#include "main_window.h"
#include "person_duplicates_window.h"
#include "run_window.h"
#include "statement_duplicates_window.h"
#include "window_settings.h"

using guitest::named;
using guitest::whenUp;
using namespace gorn;
using namespace imptest;

namespace {

QString utf(const char* s) { return QString::fromUtf8(s); }

// Modal windows expected one after the other: each step is armed before the one before it
// acts, so that a window its action opens is seen.
struct Step {
    std::function<bool(QWidget*)> is;
    std::function<void(QWidget*)> act;
};
void chain(std::vector<Step> steps, size_t i = 0) {
    if (i >= steps.size()) return;
    whenUp(steps[i].is, [steps, i](QWidget* w) {
        chain(steps, i + 1);
        steps[i].act(w);
    });
}

bool isFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }

// The texts of a question, and the answer given ("close": its close box).
QString answerQuestion(QWidget* q, const char* button) {
    QStringList texts;
    for (const char* l : {"lbMes1", "lbMes2", "lbQuest"}) texts << q->findChild<QLabel*>(l)->text();
    texts << (q->findChild<QPushButton*>("bbnCanc")->isVisible() ? "with Отмена" : "without Отмена");
    if (QLatin1String(button) == QLatin1String("close"))
        q->close();
    else
        q->findChild<QPushButton*>(button)->click();
    return texts.join('|');
}

// For as long as it lives, a question nobody expects is noted and answered "&Отмена", so that
// a command that asks one fails the test instead of waiting for an answer.
struct UnexpectedQuestions {
    QStringList asked;
    QTimer poll;
    UnexpectedQuestions() {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->isVisible() && m->objectName() == QLatin1String("fmQueston"))
                asked << answerQuestion(m, "bbnCanc");
        });
        poll.start(10);
    }
};

// The run of a progress window to its end, and the button pressed that then closes it.
void finish(QPushButton* button) {
    ASSERT_TRUE(guitest::waitFor([&] { return button->text() == QStringLiteral("! Готово !"); }));
    button->click();
}

const char* const kOtherWorkingTables[] = {"DKM32",  "KV32",    "PVS32",   "VM32",   "NHK32", "AV32",
                                            "KD32",   "K5_32",   "K51_32",  "K52_32", "K5CU32", "K51CU32",
                                            "K52CU32", "MVC32", "FC32", "KART32"};

Row dosRow(const char* nom, const char* fam, const char* name, const char* nomDok) {
    return {{"NOM", nom},   {"FAM", fam},     {"NAME", name},       {"OTC", "Иванович"}, {"DATEROG", "01.02.1970"},
            {"DOK", "Паспорт, 45 01 123456"}, {"INN", "500100732259"}, {"MESTO", "1"},   {"STATUS", "1"},
            {"ADRES", "Россия,  140000,  Московская,  ,  Люберцы,  ,  Ленина,  1"}, {"NOMDOK", nomDok},
            {"PERIOD", "111111111111"}, {"SGDSUM", "1200"}, {"DSVED", "10.01.2000"}};
}
Row basePerson(const char* nom, const char* fam, const char* name) {
    return {{"NOM", nom},        {"FAM", fam},   {"NAME", name}, {"OTC", "Иванович"}, {"DATEROG", "01.02.1970"},
            {"DKOD", "21"},      {"DNOM", "45 01 123456"}, {"INNFL", "500100732259"}, {"JOBSTATUS", "1"},
            {"STATUS", "1"}};
}

class ImportCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(QString::fromStdString(inst_.root()));
        OpenIniFile(QStringLiteral("Gorn32"));
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        for (const char* t : kOtherWorkingTables) createDictionaryTable("DK_B", t);
        createDosSource(inst_.source());
        dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << ui::errorMessage(e); });
        main_ = std::make_unique<TfmMain>();
        main_->setStartCheck([](dk::StartCheckHost&) {});
        registerImportCommands(*main_, *dm_);
        main_->show();
        ASSERT_TRUE(guitest::waitFor([&] { return main_->startupFinished(); }));
    }
    void TearDown() override {
        main_.reset();
        dm_.reset();
        CloseIniFile();
        ui::setErrorBoxHandler(nullptr);
        ui::setProgramFolder(QString());
    }
    // A record in some of the working tables.
    void fill() {
        for (const char* t : {"SPISOK32", "SVBASE32", "DOXOD22", "KART32", "FC32"}) {
            dbe::Table table;
            table.setDatabaseName("DK_B");
            table.setTableName(t);
            table.emptyTable();
        }
        append("DK_B", "SPISOK32", {basePerson("1", "Антонов", "Антон")});
        append("DK_B", "SVBASE32", {{{"ID", "        1"}, {"IDDOK", "       1"}, {"NOM", "1"}}});
        append("DK_B", "DOXOD22", {{{"ID", "        1"}, {"KOD", "1000"}}});
        append("DK_B", "KART32", {{{"ID", "        1"}, {"NOM", "1"}}});
        append("DK_B", "FC32", {{}});
    }
    // How many records the five filled tables hold.
    static std::string counts() {
        std::string s;
        for (const char* t : {"SPISOK32", "SVBASE32", "DOXOD22", "KART32", "FC32"})
            s += std::to_string(read("DK_B", t, {}).size());
        return s;
    }
    void trigger(const char* object) {
        if (QAction* a = main_->menuItem(object)) {
            ASSERT_TRUE(a->isEnabled());
            a->trigger();
        } else {
            QToolButton* b = main_->speedButton(object);
            ASSERT_TRUE(b && b->isEnabled());
            b->click();
        }
    }

    Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    std::unique_ptr<TfmMain> main_;
    QStringList errors_;
};

const QString kFirst = utf("Перед выполнением импорта|произвести очистку целевой БД \"Данника\"?||with Отмена");
const QString kSecond = utf("Вы совершенно уверены в необходимости|очистки целевой БД \"Данника\"?||with Отмена");

}  // namespace

TEST_F(ImportCommand, TheOpenDialogOfEachKind) {
    struct Kind {
        const char* object;
        const char *title, *filter, *file;
    };
    const char* const dos = "Выбор файлов данных \"Данник\" DOS-версии 2.*";
    const char* const dosFilter = "Данные \"Данник\" DOS-версии 2.* (Spisok.dbf Doxod.dbf Vicet.dbf Object.dbf)";
    const char* const win = "Выбор файлов данных \"Данник\" Win-версии 3.2";
    const char* const winFilter =
        "Данные \"Данник\" Win-версии 3.2 (Spisok32.dbf SvBase32.dbf Doxod22.dbf Vicet22.dbf NH22.dbf Spisok32.mdx "
        "SvBase32.mdx Doxod22.mdx Vicet22.mdx NH22.mdx)";
    const Kind kinds[] = {{"miImpSved25", dos, dosFilter, "Spisok.dbf"},
                          {"sbnDKDOS2", dos, dosFilter, "Spisok.dbf"},
                          {"Win21", win, winFilter, "Spisok32.dbf"},
                          {"sbnDKW2", win, winFilter, "Spisok32.dbf"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.object);
        bool seen = false;
        whenUp(isFileDialog, [&](QWidget* w) {
            auto* d = static_cast<QFileDialog*>(w);
            seen = true;
            EXPECT_EQ(d->windowTitle(), utf(k.title));
            EXPECT_EQ(d->nameFilters(), QStringList{utf(k.filter)});
            EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), utf(k.file));
            if (k.object == std::string("miImpSved25")) guitest::saveShot(d, "import_command_dialog");
            d->reject();  // cancelled: nothing else happens
        });
        trigger(k.object);
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(ImportCommand, TheQuestionsAboutEmptyingAndTheirAnswers) {
    // Another source folder holds only the list: the import then misses a file.
    const std::string partial = inst_.root() + "/PART";
    fs::create_directories(partial);
    createTable(partial, "spisok.dbf", DosListFields(), false);
    append(inst_.source(), "spisok", {dosRow("1", "Новиков", "Николай", "0")});
    enum class Stop { None, InUse, DbfReadOnly, MdxReadOnly };  // what a working table has
    struct Case {
        const char* what;
        const char* first;   // answer to the first question ("": none comes)
        const char* second;  // to the second ("": none comes)
        std::string folder;  // the source folder chosen
        Stop stop;           // of KART32, the last table to be emptied
        const char* counts;  // records of the five filled tables afterwards
        bool imported;       // the import window came up
        const char* notice;  // shown before the questions or by the import, or ""
        const char* object = "miImpSved25";  // the command's item: kind 2, or Win21 for kind 3
    };
    const std::string src = inst_.source();
    const char* const workingFolder = "Указан путь к рабочей базе данных / Импорт не возможен";
    const Case cases[] = {
        {"Отмена to the first", "bbnCanc", "", src, Stop::None, "11111", false, ""},
        {"Нет to the first: an import without emptying", "CancelBtn", "", src, Stop::None, "21111", true, ""},
        {"the first closed counts as Нет", "close", "", src, Stop::None, "21111", true, ""},
        {"Да, then Отмена", "OKBtn", "bbnCanc", src, Stop::None, "11111", false, ""},
        {"Да, then Нет", "OKBtn", "CancelBtn", src, Stop::None, "21111", true, ""},
        {"Да, then closed", "OKBtn", "close", src, Stop::None, "21111", true, ""},
        {"Да twice: emptied, then the import", "OKBtn", "OKBtn", src, Stop::None, "10000", true, ""},
        {"a missing file: its notice and no question, nothing emptied", "", "", partial, Stop::None, "11111",
         false, "На указанном пути нет файла \"doxod.dbf\" / Импорт не возможен"},
        {"the working folder as a Win 3.2 source: its notice and no question", "", "", inst_.base(), Stop::None,
         "11111", false, workingFolder, "Win21"},
        {"a table in use: nothing emptied, no import", "OKBtn", "OKBtn", src, Stop::InUse, "11111", false, ""},
        {"a write-protected table: nothing emptied, no import", "OKBtn", "OKBtn", src, Stop::DbfReadOnly, "11111",
         false, ""},
        {"a write-protected index file: nothing emptied, no import", "OKBtn", "OKBtn", src, Stop::MdxReadOnly,
         "11111", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        errors_.clear();
        dbe::Table inUse;
        if (c.stop == Stop::InUse) {
            inUse.setDatabaseName("DK_B");
            inUse.setTableName("KART32");
            inUse.open();
        }
        dktest::RefusingFileSystem refusing;
        if (c.stop == Stop::DbfReadOnly) refusing.readOnly.push_back(dbe::tableFilePath("DK_B", "KART32"));
        if (c.stop == Stop::MdxReadOnly) {
            // the index file as it lies in the folder ("" when there is none)
            refusing.readOnly.push_back(
                dbe::resolveCaseInsensitive(dbe::tableFilePath("DK_B", "KART32.mdx")));
            ASSERT_FALSE(refusing.readOnly.back().empty());
        }
        QStringList asked;
        bool importSeen = false;
        QString notice;
        std::vector<Step> steps;
        const char* list = c.object == std::string("Win21") ? "spisok32" : "spisok";
        steps.push_back({isFileDialog, [&](QWidget* d) {
                             guitest::chooseFile(static_cast<QFileDialog*>(d),
                                                 QString::fromStdString(dbe::tableFilePath(c.folder, list)));
                         }});
        if (*c.first) steps.push_back({named("fmQueston"), [&](QWidget* q) { asked << answerQuestion(q, c.first); }});
        if (*c.second)
            steps.push_back({named("fmQueston"), [&](QWidget* q) { asked << answerQuestion(q, c.second); }});
        if (c.imported)
            steps.push_back({named("fmImpSpis"), [&](QWidget* w) {
                                 importSeen = true;
                                 finish(static_cast<TfmImpSpis*>(w)->bbnClose);
                             }});
        if (*c.notice)
            steps.push_back({named("fmAhtung"), [&](QWidget* a) {
                                 notice = a->findChild<QLabel*>("lbMes1")->text() + " / " +
                                          a->findChild<QLabel*>("lbMes2")->text();
                                 a->findChild<QPushButton*>("OKBtn")->click();
                             }});
        chain(steps);
        std::optional<UnexpectedQuestions> unexpected;
        if (!*c.first) unexpected.emplace();
        trigger(c.object);
        if (unexpected) asked << unexpected->asked;
        unexpected.reset();
        inUse.close();
        QStringList expected;
        if (*c.first) expected << kFirst;
        if (*c.second) expected << kSecond;
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(importSeen, c.imported);
        EXPECT_EQ(notice, utf(c.notice));
        EXPECT_EQ(counts(), c.counts);
        // the engine's error of the table that stopped the emptying
        EXPECT_EQ(errors_.size(), c.stop == Stop::None ? 0 : 1) << errors_.join("\n").toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Before anything is emptied, the import opens every table it will read and takes the
// duplicate tables exclusively, each checked writable: a source cut short or held exclusively
// by another program, a duplicate table in another program's duplicate window, a
// write-protected duplicate table or index file, or a working table that the import would
// write to and cannot: the engine's error, and every table keeps its records, after "&Да"
// twice as after "&Нет" (which empties the duplicate tables).
TEST_F(ImportCommand, NothingIsEmptiedBeforeEveryTableOfTheImportIsKnownUsable) {
    using Fault = TableFault;
    struct Case {
        const char* what;
        const char* db;     // "" for the source folder
        const char* table;  // the table (or "<table>.mdx": its index file) at fault
        Fault fault;
        bool emptyFirst;      // "&Да" twice, else "&Нет"
        const char* message;  // in the error shown
    };
    const std::string src = inst_.source();
    const Case cases[] = {
        {"spisok.dbf cut short", "", "spisok", Fault::Truncated, true, "Corrupt table"},
        {"doxod.dbf cut short", "", "doxod", Fault::Truncated, true, "Corrupt table"},
        {"object.dbf cut short", "", "object", Fault::Truncated, true, "Corrupt table"},
        {"vicet.dbf held by another program", "", "vicet", Fault::HeldExclusively, true, "File is locked."},
        {"Spis_D32 in another program's duplicate window", "DK_S", "SPIS_D32", Fault::OpenElsewhere, true,
         "Table cannot be opened for exclusive use."},
        {"SPIS_D32.DBF write-protected", "DK_S", "SPIS_D32", Fault::ReadOnly, true, "Table is read only."},
        {"SPIS_D32.DBF write-protected, Нет", "DK_S", "SPIS_D32", Fault::ReadOnly, false, "Table is read only."},
        {"SPIS_D32.MDX write-protected, Нет", "DK_S", "SPIS_D32.mdx", Fault::ReadOnly, false, "SPIS_D32.MDX"},
        {"SVBASE32.DBF write-protected, Нет", "DK_B", "SVBASE32", Fault::ReadOnly, false, "Table is read only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        for (const char* t : {"SPIS_D32", "SVB_32"}) {
            dbe::Table table;
            table.setDatabaseName("DK_S");
            table.setTableName(t);
            table.emptyTable();
        }
        append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
        append("DK_S", "SVB_32", {{{"NOM", "1"}, {"FIO", "Антонов  А."}}});
        createDosSource(src);
        append(src, "spisok", {dosRow("11", "Новиков", "Николай", "5")});
        append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}, {"SUM", "1"}}});
        append(src, "vicet", {{{"NOM", "11"}, {"KOD", "01"}, {"SUM", "1"}}});
        append(src, "object", {{{"NOM", "11"}, {"OBJECT", "Дом"}}});
        errors_.clear();
        std::optional<FaultyTable> fault(std::in_place, *c.db ? c.db : src, c.table, c.fault);
        ASSERT_TRUE(fault->holds());
        std::vector<Step> steps;
        steps.push_back({isFileDialog, [&](QWidget* d) {
                             guitest::chooseFile(static_cast<QFileDialog*>(d),
                                                 QString::fromStdString(dbe::tableFilePath(src, "spisok")));
                         }});
        const char* first = c.emptyFirst ? "OKBtn" : "CancelBtn";
        steps.push_back({named("fmQueston"), [first](QWidget* q) { answerQuestion(q, first); }});
        if (c.emptyFirst)
            steps.push_back({named("fmQueston"), [](QWidget* q) { answerQuestion(q, "OKBtn"); }});
        chain(steps);
        // An import window that comes is noted and closed once its run has ended.
        bool importSeen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TfmImpSpis*>(QApplication::activeModalWidget());
            if (!w || !w->runEnded()) return;
            importSeen = true;
            w->bbnClose->click();
        });
        poll.start(10);
        trigger("miImpSved25");
        poll.stop();
        EXPECT_FALSE(importSeen);
        ASSERT_EQ(errors_.size(), 1) << errors_.join("\n").toStdString();
        EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.message))) << errors_[0].toStdString();
        fault.reset();
        EXPECT_EQ(counts(), "11111");
        EXPECT_EQ(read("DK_S", "SPIS_D32", {"FAM"}).size(), 1u);
        EXPECT_EQ(read("DK_S", "SVB_32", {"FIO"}).size(), 1u);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ImportCommand, AnImportOfOverlappingDosDataThroughBothDuplicateWindows) {
    // The database: Антонов with a statement and its lines, Борисов without one.
    append("DK_B", "SPISOK32", {basePerson("1", "Антонов", "Антон"), basePerson("2", "Борисов", "Борис")});
    append("DK_B", "SVBASE32", {{{"ID", "        1"}, {"IDDOK", "       3"}, {"NOM", "1"}, {"FIO", "Антонов  А.И."},
                                 {"DSVED", "05.05.1999"}}});
    append("DK_B", "DOXOD22", {{{"ID", "        1"}, {"KOD", "1000"}, {"SUM", "999"}, {"KODSK", "1"}}});
    // The DOS data: both of them again, with a statement each, and a new person.
    const std::string src = inst_.source();
    append(src, "spisok", {dosRow("11", "АНТОНОВ", "Антон", "3"), dosRow("12", "Борисов", "Борис", "7"),
                           dosRow("13", "Васильев", "Василий", "8")});
    append(src, "doxod", {{{"NOM", "11"}, {"KOD", "2000"}, {"SUM", "111"}, {"KSK", ""}},
                          {{"NOM", "12"}, {"KOD", "2010"}, {"SUM", "222"}, {"KSK", "2"}},
                          {{"NOM", "13"}, {"KOD", "2020"}, {"SUM", "333"}, {"KSK", "3"}}});
    append(src, "vicet", {{{"NOM", "11"}, {"KOD", "05"}, {"SUM", "11"}}});
    bool personsDone = false, statementsDone = false;
    chain({
        {isFileDialog, [&](QWidget* d) {
             guitest::chooseFile(static_cast<QFileDialog*>(d), QString::fromStdString(dbe::tableFilePath(src, "spisok")));
         }},
        {named("fmQueston"), [&](QWidget* q) { answerQuestion(q, "CancelBtn"); }},  // no emptying
        {named("fmImpSpis"), [&](QWidget* w) { finish(static_cast<TfmImpSpis*>(w)->bbnClose); }},
        {named("fmSpisDbl"), [&](QWidget* m) {
             auto& w = *static_cast<TfmSpisDbl*>(m);
             EXPECT_EQ(w.tbSpisDbl.recordCount(), 2u);
             ASSERT_TRUE(guitest::focusInWindow(&w, w.grid));
             QTest::keyClick(w.grid, Qt::Key_Insert);  // АНТОНОВ replaces Антонов
             QTest::keyClick(w.grid, Qt::Key_Down);
             QTest::keyClick(w.grid, Qt::Key_Insert, Qt::AltModifier);  // Борисов is added once more
             guitest::saveShot(&w, "import_flow_persons");
             QTest::keyClick(w.grid, Qt::Key_Return, Qt::ControlModifier);
         }},
        {named("fmProcInd"), [&](QWidget* w) {
             finish(static_cast<RunWindow*>(w)->bbnClose);
             personsDone = true;
         }},
        {named("fmSvedDbl"), [&](QWidget* m) {
             auto& w = *static_cast<TfmSvedDbl*>(m);
             EXPECT_EQ(w.tbSvedDbl.recordCount(), 1u);
             EXPECT_EQ(w.dbgSvDubl->cellText(0, 1), QStringLiteral("10.01.2000"));
             EXPECT_EQ(w.dbgSvDubl->cellText(0, 2), QStringLiteral("05.05.1999"));
             w.bbnRepl->click();
             guitest::saveShot(&w, "import_flow_statements");
             w.OKBtn->click();
         }},
        {named("fmSvedProc"), [&](QWidget* w) {
             finish(static_cast<RunWindow*>(w)->bbnClose);
             statementsDone = true;
         }},
    });
    trigger("miImpSved25");
    EXPECT_TRUE(personsDone && statementsDone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "both duplicate windows closed without a question";
    // The list: Антонов replaced by the DOS person (the surname as it came), Борисов twice,
    // Васильев new.
    EXPECT_EQ(column("DK_B", "SPISOK32", "FAM", "NOMX"),
              (std::vector<std::string>{"АНТОНОВ", "Борисов", "Васильев", "Борисов"}));
    // The statements by ID: Антонов's replaced in place (its number 3 kept), Борисов's and
    // Васильев's added by the import with their DOS numbers.
    EXPECT_EQ(column("DK_B", "SVBASE32", "IDDOK", "IDX"), (std::vector<std::string>{"       3", "       7", "       8"}));
    EXPECT_EQ(column("DK_B", "SVBASE32", "DSVED", "IDX"),
              (std::vector<std::string>{"10.01.2000", "10.01.2000", "10.01.2000"}));
    EXPECT_EQ(column("DK_B", "DOXOD22", "SUM", "IDKODX"), (std::vector<std::string>{"111", "222", "333"}));
    EXPECT_EQ(column("DK_B", "DOXOD22", "KODSK", "IDKODX"), (std::vector<std::string>{"0", "2", "3"}));
    EXPECT_EQ(column("DK_B", "VICET22", "SUM"), (std::vector<std::string>{"11"}));
    EXPECT_TRUE(column("DK_S", "SPIS_D32", "FAM").empty());
    EXPECT_TRUE(column("DK_S", "SVB_32", "FIO").empty());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

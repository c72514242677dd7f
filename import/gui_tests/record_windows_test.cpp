// The four record windows beside the duplicate windows: the values and painted captions of
// the person windows (checks of names, numbers, dates, statuses, country, document, address),
// the existing person's window cleared for a number no person has, the list table while the
// existing-person window is visible; the month buttons and the three captions of the
// statement windows; and that each window follows the current row only while it is visible.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <map>

#include "db_edit.h"
#include "person_duplicates_window.h"
#include "person_record_windows.h"
#include "record_captions.h"
#include "statement_duplicates_window.h"
#include "statement_record_windows.h"
#include "tags.h"
#include "windows_fixture.h"

using namespace gorn;
using namespace wintest;

namespace {

const QColor kRed(Qt::red), kBlack(Qt::black), kWhite(Qt::white), kMaroon(128, 0, 0);

QString utf(const char* s) { return QString::fromUtf8(s); }

// The width an edit has for its text: inside its frame, less the edit's own margins.
int textRoom(QLineEdit* e) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->rect();
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QMargins m = e->textMargins();
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() - m.right() - 2 * 2;
}

class RecordWindows : public WindowsTest {
  protected:
    // The window up and its grid focused, as a user who clicked into it has it.
    static void focusGrid(DuplicatesWindow& w) {
        ASSERT_TRUE(guitest::focusInWindow(&w, w.grid));
        ASSERT_TRUE(guitest::waitFor([&] { return w.grid->currentIndex().isValid(); }));
    }
    // Down in the grid, as a user moves to the next row.
    static void nextRow(DuplicatesWindow& w) {
        focusGrid(w);
        const int row = w.grid->currentIndex().row();
        press(Qt::Key_Down);
        ASSERT_TRUE(guitest::waitFor([&] { return w.grid->currentIndex().row() == row + 1; }));
    }
};

}  // namespace

TEST_F(RecordWindows, PersonWindowsShowAndPaintTheirChecks) {
    // Spis_D32 in the order of the names; NOM is the number of the existing person.
    append("DK_S", "SPIS_D32",
           {{{"NOM", "1"}, {"FAM", ""}, {"NAME", "Иван"}, {"INNFL", "123456789012"}, {"JOBSTATUS", "3"},
             {"STATUS", "1"}, {"STRCODE", "804"}},
            {{"NOM", "2"}, {"FAM", "Петров"}, {"NAME", "Пётр"}, {"OTC", "Ivanovich"}, {"INNFL", "12345678901"},
             {"JOBSTATUS", "2"}, {"STATUS", "2"}, {"STRCODE", "999"}, {"DKOD", "21"}, {"DNOM", "45 01 123456"}},
            {{"NOM", "99"}, {"FAM", "Сидоров"}, {"NAME", "Сидор"}, {"OTC", "Сидорович"}, {"JOBSTATUS", "1"},
             {"STATUS", "1"}},
            {{"NOM", "3"}, {"FAM", "Яковлев"}, {"NAME", "Яков"}, {"INNFL", "12345678901A"}, {"GNI", "77A1"},
             {"DATEROG", "01.02.1970"}, {"JOBSTATUS", "1"}, {"STATUS", "2"}, {"STRCODE", "804"}, {"DKOD", "21"},
             {"DNOM", "45 01 123456"}, {"TABNMB", "T-17"},
             {"ADRES", "804,  140000,  50,  ,  Люберцы,  ,  Ленина,  1,  2,  5"}},
            {{"NOM", "4"}, {"FAM", "Юрьев"}, {"NAME", "Юрий"}, {"INNFL", "123456789012"}, {"JOBSTATUS", "1"},
             {"STATUS", "1"}, {"STRCODE", "643"}, {"DATEROG", "01.02.2999"},
             {"ADRES", "643,  140000,  50,  ,  Люберцы,  ,  Ленина,  1,  2,  5"}},
            {{"NOM", "4"}, {"FAM", "Юрьев"}, {"NAME", "Юрий"}, {"OTC", "Юрьевич"}, {"INNFL", "123456789012"},
             {"JOBSTATUS", "1"}, {"STATUS", "1"}, {"ADRES", "643,  ,  77,  Район"}}});
    append("DK_B", "SPISOK32",
           {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Иван"}, {"INNFL", "123456789012"}, {"JOBSTATUS", "1"},
             {"STATUS", "1"}, {"DATEROG", "03.04.1960"}},
            {{"NOM", "2"}, {"FAM", "Петров"}, {"NAME", "Петр"}, {"JOBSTATUS", "2"}, {"STATUS", "2"},
             {"STRCODE", "643"}},
            {{"NOM", "3"}, {"FAM", "Яковлев"}, {"NAME", "Яков"}, {"STATUS", "1"}, {"JOBSTATUS", "1"}}});

    struct Shown {
        const char* what;
        const char *fam, *birth, *job, *status, *country, *doc;
        QColor gbFam, gbName, gbOtc, lbINN, lbDateBorn, lbGNI, lbJobStatus, lbStatus, lbCountry, gbDoc, gbAdres;
    };
    // The imported rows, in the grid's order.
    const Shown imported[] = {
        {"blank surname, unknown job status, resident with a foreign code", "", "", "", "Резидент", "", "",
         kRed, kBlack, kBlack, kBlack, kBlack, kBlack, kRed, kBlack, kBlack, kBlack, kBlack},
        {"ё and Latin letters, 11 digits, non-resident of an unknown country", "Петров", "", "Неосновное",
         "Нерезидент", "", " Паспорт № 45 01 123456", kBlack, kRed, kRed, kRed, kBlack, kBlack, kBlack, kBlack,
         kRed, kBlack, kBlack},
        {"no taxpayer number: no date, document and address are wanted", "Сидоров", "", "Основное", "Резидент",
         "", "", kBlack, kBlack, kBlack, kBlack, kRed, kBlack, kBlack, kBlack, kBlack, kRed, kRed},
        {"a home address; a birth date after today", "Юрьев", "01.02.2999", "Основное", "Резидент", "", "", kBlack,
         kBlack, kBlack, kBlack, kRed, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack},
        {"a district in a federal city", "Юрьев", "", "Основное", "Резидент", "", "", kBlack, kBlack, kBlack,
         kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kRed},
        {"a letter in the number, a bad inspection code, a known country", "Яковлев", "01.02.1970", "Основное",
         "Нерезидент", "Украина", " Паспорт № 45 01 123456", kBlack, kBlack, kBlack, kRed, kBlack, kRed, kBlack,
         kBlack, kBlack, kBlack, kBlack},
    };
    TfmIFLData ifl(dm());
    TfmSFLData sfl(dm());
    bool ran = false;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        ran = true;
        w.bnImp->click();
        ASSERT_TRUE(ifl.isVisible());
        EXPECT_FALSE(sfl.isVisible());
        for (size_t i = 0; i < std::size(imported); ++i) {
            const Shown& s = imported[i];
            SCOPED_TRACE(s.what);
            if (i > 0) nextRow(w);
            EXPECT_EQ(ifl.edFam->text(), utf(s.fam));
            EXPECT_EQ(ifl.edBornDate->text(), utf(s.birth));
            EXPECT_EQ(ifl.edJobStatus->text(), utf(s.job));
            EXPECT_EQ(ifl.edStatus->text(), utf(s.status));
            EXPECT_EQ(ifl.edCountry->text(), utf(s.country));
            EXPECT_EQ(ifl.edUdLich->text(), utf(s.doc));
            const std::pair<QWidget*, QColor> captions[] = {
                {ifl.gbFam, s.gbFam},         {ifl.gbName, s.gbName},     {ifl.gbOtc, s.gbOtc},
                {ifl.lbINN, s.lbINN},         {ifl.lbDateBorn, s.lbDateBorn}, {ifl.lbGNI, s.lbGNI},
                {ifl.lbJobStatus, s.lbJobStatus}, {ifl.lbStatus, s.lbStatus}, {ifl.lbCountry1, s.lbCountry},
                {ifl.lbCountry2, s.lbCountry}, {ifl.gbDoc, s.gbDoc},       {ifl.gbAdres, s.gbAdres}};
            for (const auto& [caption, colour] : captions)
                EXPECT_EQ(CaptionColour(caption), colour) << caption->objectName().toStdString();
            if (i == 5) {
                // a foreign address keeps the region's code; lines of at most 50 and a bit
                EXPECT_EQ(ifl.memAdres->toPlainText(),
                          utf("804,  140000,  50,  Люберцы,  Ленина,  дом  1, \nкорп. 2,  кв. 5"));
                EXPECT_EQ(ifl.edTabNom->text(), QStringLiteral("T-17"));
                guitest::saveShot(&ifl, "person_record_imported");
            }
            if (i == 3) {  // the home form names the region
                EXPECT_EQ(ifl.memAdres->toPlainText(),
                          utf("643,  140000,  Московская  обл,  Люберцы,  Ленина, \nдом  1,  корп. 2,  кв. 5"));
            }
        }

        // The existing person of the row's number; the list table follows on NomX.
        w.bnDk->click();
        ASSERT_TRUE(sfl.isVisible());
        EXPECT_EQ(sfl.edFam->text(), utf("Яковлев"));
        EXPECT_EQ(CaptionColour(sfl.lbStatus), kBlack);
        EXPECT_EQ(dm().tbSpisok.indexName(), "NomX");
        EXPECT_TRUE(dm().tbSpisok.active());
        guitest::saveShot(&sfl, "person_record_existing");
        if (guitest::underWindowManager()) {  // the three windows side by side, as a user has them
            EXPECT_TRUE(guitest::waitFramed(&sfl));
            const QPoint iflAt(w.frameGeometry().right() + 4, w.y());
            ifl.move(iflAt);
            const QPoint sflAt(iflAt.x(), ifl.frameGeometry().bottom() + 4);
            sfl.move(sflAt);
            EXPECT_TRUE(guitest::waitSettled(
                [&] { return guitest::frameOf(&ifl).topLeft() == iflAt && guitest::frameOf(&sfl).topLeft() == sflAt; }));
            guitest::saveScreenShot("person_records_beside_duplicates");
        }
        focusGrid(w);
        press(Qt::Key_Up);  // Юрьев, number 4: no such person, the window is cleared
        ASSERT_TRUE(guitest::waitFor([&] { return ifl.edOtc->text() == utf("Юрьевич"); }));
        EXPECT_EQ(sfl.edFam->text(), QString());
        EXPECT_EQ(sfl.edStatus->text(), QString());
        EXPECT_EQ(CaptionColour(sfl.gbFam), kRed);
        EXPECT_EQ(CaptionColour(sfl.lbStatus), kRed);
        for (int i = 0; i < 3; ++i) press(Qt::Key_Up);  // Петров, number 2
        ASSERT_TRUE(guitest::waitFor([&] { return sfl.edFam->text() == utf("Петров"); }));
        EXPECT_EQ(sfl.edName->text(), utf("Петр"));
        EXPECT_EQ(sfl.edCountry->text(), utf("Россия"));
        EXPECT_EQ(CaptionColour(sfl.gbName), kBlack);

        // Hidden, the existing-person window leaves the list closed on FIOBORN and no longer
        // follows the rows; the imported-person window goes on alone.
        sfl.OKBtn->click();
        EXPECT_FALSE(sfl.isVisible());
        EXPECT_FALSE(dm().tbSpisok.active());
        EXPECT_EQ(dm().tbSpisok.indexName(), "FIOBORN");
        focusGrid(w);
        press(Qt::Key_Up);
        ASSERT_TRUE(guitest::waitFor([&] { return ifl.edFam->text().isEmpty(); }));
        EXPECT_EQ(sfl.edFam->text(), utf("Петров"));
        // A row change while the grid has no focus changes neither window.
        ASSERT_TRUE(guitest::waitFor([&] {
            if (QApplication::activeWindow() != &ifl) ifl.activateWindow();  // asked again, as above
            return QApplication::activeWindow() == &ifl;
        }));
        w.tbSpisDbl.last();
        EXPECT_TRUE(ifl.edFam->text().isEmpty());
        w.setModalResult(ui::mrOk);
    });
    ShowSpisDbl(dm());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ifl.isVisible()) << "the duplicate window closes its record windows";
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(RecordWindows, StatementWindowsMarkMonthsAndPaintTheirCaptions) {
    // Svb_32 by FIO; each row pairs with the existing statement of its IDDOK.
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов  А.А."}, {"IDDOK", "       1"}, {"MES", "1111"}, {"SOVDOH3", "100"}, {"SOVDOH12", "11747,58"}},
            {{"FIO", "Борисов  Б.Б."}, {"IDDOK", "      77"}, {"MES", "0 10"}},
            {{"FIO", "Ivanov"}, {"IDDOK", "       2"}, {"TOTSUMMAT", "5"}}});
    append("DK_B", "SVBASE32",
           {{{"ID", "        1"}, {"IDDOK", "       1"}, {"FIO", "Антонов  А.А."}, {"MES", "111111111111"},
             {"DSVED", "15.01.2000"}},
            {{"ID", "        2"}, {"IDDOK", "       2"}, {"FIO", "Иванов  И."}, {"TOTSUMMAT", "12,5"}}});
    struct Shown {
        const char* what;
        const char *mesI, *mesS;  // pressed month buttons as "1" and "0"
        QColor fioI, perI, sovI, fioS, perS, sovS;
    };
    const Shown rows[] = {
        // Latin letters sort before Cyrillic ones
        {"no month and no monthly income, but a material benefit", "000000000000", "000000000000", kRed, kWhite,
         kWhite, kBlack, kWhite, kWhite},
        {"a short MES leaves the months after it raised; months alone leave the income maroon", "111100000000",
         "111111111111", kBlack, kWhite, kWhite, kBlack, kWhite, kMaroon},
        {"no existing statement: an empty window", "001000000000", "000000000000", kBlack, kWhite, kMaroon, kRed,
         kMaroon, kMaroon},
    };
    TfmSvedRecI recI;
    TfmSvedRecS recS;
    auto months = [](TfmSvedRecI& w) {
        std::string s;
        for (QToolButton* b : w.sbnMonths) {
            s += b->isChecked() ? '1' : '0';
            // a pressed month is black and bold, a raised one grey and regular
            EXPECT_EQ(b->palette().color(QPalette::Disabled, QPalette::ButtonText),
                      b->isChecked() ? kBlack : QColor(128, 128, 128));
            EXPECT_EQ(b->font().bold(), b->isChecked());
        }
        return s;
    };
    bool ran = false;
    whenUp(named("fmSvedDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSvedDbl*>(m);
        ran = true;
        EXPECT_EQ(ui::tagOf(w.bnImp), 1);
        EXPECT_EQ(ui::tagOf(w.bnDk), 2);
        w.bnDk->click();
        w.bnImp->click();
        ASSERT_TRUE(recI.isVisible() && recS.isVisible());
        // Shown in its frame, each window holds all it shows, its close button too.
        for (TfmSvedRecI* r : {&recI, static_cast<TfmSvedRecI*>(&recS)}) {
            SCOPED_TRACE(r->objectName().toStdString());
            ASSERT_TRUE(guitest::waitFramed(r));
            EXPECT_TRUE(r->rect().contains(r->pnMain->geometry()));
            EXPECT_TRUE(r->rect().contains(r->OKBtn->geometry()));
        }
        for (size_t i = 0; i < std::size(rows); ++i) {
            const Shown& s = rows[i];
            SCOPED_TRACE(s.what);
            if (i > 0) nextRow(w);
            EXPECT_EQ(months(recI), s.mesI);
            EXPECT_EQ(months(recS), s.mesS);
            EXPECT_EQ(CaptionColour(recI.lbFio), s.fioI);
            EXPECT_EQ(CaptionColour(recI.gbPer), s.perI);
            EXPECT_EQ(CaptionColour(recI.gbSovDoh), s.sovI);
            EXPECT_EQ(CaptionColour(recS.lbFio), s.fioS);
            EXPECT_EQ(CaptionColour(recS.gbPer), s.perS);
            EXPECT_EQ(CaptionColour(recS.gbSovDoh), s.sovS);
            if (i == 0) {
                EXPECT_EQ(recS.dbeSums[2][0]->text(), QStringLiteral("12,5"));
            }
            if (i == 1) {
                EXPECT_EQ(recS.dbeDSved->text(), QStringLiteral("15.01.2000"));
                EXPECT_EQ(recI.dbeSovDoh[2]->text(), QStringLiteral("100"));
                EXPECT_TRUE(recI.dbeDSved->text().isEmpty()) << "an empty date shows empty";
                // a monthly sum of five places before the comma is seen whole
                ui::DbEdit* dec = recI.dbeSovDoh[11];
                EXPECT_EQ(dec->text(), QStringLiteral("11747,58"));
                EXPECT_LE(dec->fontMetrics().horizontalAdvance(dec->text()), textRoom(dec));
                guitest::saveShot(&recI, "statement_record_imported");
                guitest::saveShot(&recS, "statement_record_existing");
            }
        }
        // A hidden window is not refreshed; shown again it has the current row.
        recI.OKBtn->click();
        EXPECT_FALSE(recI.isVisible());
        focusGrid(w);
        press(Qt::Key_Up);
        ASSERT_TRUE(guitest::waitFor([&] { return months(recS) == "111111111111"; }));
        EXPECT_EQ(months(recI), "001000000000");
        w.bnImp->click();
        EXPECT_EQ(months(recI), "111100000000");
        w.setModalResult(ui::mrOk);
    });
    ShowSvedDbl(dm(), 3);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(recI.isVisible() || recS.isVisible());
    EXPECT_EQ(recI.record(), nullptr) << "no binding outlives the duplicate window";
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

// The record windows open beside their duplicate window without taking the keyboard: it stays
// with the list, whose arrow keys move on through the rows (and the windows follow).
TEST_F(RecordWindows, RecordWindowsLeaveTheKeyboardWithTheList) {
    append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Антонов"}}, {{"NOM", "2"}, {"FAM", "Борисов"}},
                                {{"NOM", "3"}, {"FAM", "Васильев"}}});
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов  А."}, {"IDDOK", "       1"}}, {{"FIO", "Борисов  Б."}, {"IDDOK", "       2"}},
            {{"FIO", "Васильев  В."}, {"IDDOK", "       3"}}});
    TfmIFLData ifl(dm());
    TfmSFLData sfl(dm());
    TfmSvedRecI recI;
    TfmSvedRecS recS;
    // Each button of the window: its record window shown, then Down in the list.
    auto keepsTheKeyboard = [](DuplicatesWindow& w, QWidget& record, QPushButton* button) {
        SCOPED_TRACE(button->objectName().toStdString());
        focusGrid(w);
        const int row = w.grid->currentIndex().row();
        button->click();
        ASSERT_TRUE(record.isVisible());
        // exposed, and framed under a window manager (qWaitForWindowExposed gives up after 5 s)
        ASSERT_TRUE(guitest::waitFramed(&record));
        // A window manager may hand the new window the focus before it comes back: what
        // counts is where the keyboard is once the window is up.
        EXPECT_TRUE(guitest::waitFor([&] { return QApplication::focusWidget() == w.grid; }))
            << "the keyboard is with " << QApplication::focusWidget()->objectName().toStdString();
        press(Qt::Key_Down);
        EXPECT_TRUE(guitest::waitFor([&] { return w.grid->currentIndex().row() == row + 1; }));
        EXPECT_EQ(QApplication::activeWindow(), &w);
    };
    bool persons = false, statements = false;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        persons = true;
        keepsTheKeyboard(w, ifl, w.bnImp);
        EXPECT_EQ(ifl.edFam->text(), QStringLiteral("Борисов")) << "the record window follows the list";
        keepsTheKeyboard(w, sfl, w.bnDk);
        w.setModalResult(ui::mrOk);
    });
    ShowSpisDbl(dm());
    whenUp(named("fmSvedDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSvedDbl*>(m);
        statements = true;
        keepsTheKeyboard(w, recI, w.bnImp);
        keepsTheKeyboard(w, recS, w.bnDk);
        w.setModalResult(ui::mrOk);
    });
    ShowSvedDbl(dm(), 3);
    EXPECT_TRUE(persons && statements);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

// Each record window comes up in front of the modal duplicate window that shows it (under a
// window manager: stacked above it, the duplicate window staying the active one), and its
// "&Закрыть" and Esc work while that window is modal: the mouse and the keys go through the
// blocking of modal windows as a user's do. A later duplicate window has them in front too.
TEST_F(RecordWindows, RecordWindowsComeUpInFrontOfTheModalWindowAndCloseThere) {
    append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Антонов"}}, {{"NOM", "2"}, {"FAM", "Борисов"}}});
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    append("DK_S", "SVB_32", {{{"FIO", "Антонов  А."}, {"IDDOK", "       1"}}});
    TfmIFLData ifl(dm());
    TfmSFLData sfl(dm());
    TfmSvedRecI recI;
    TfmSvedRecS recS;
    auto inFront = [](DuplicatesWindow& w, ui::Form& record) {
        // after a failure the others would only wait as long again
        if (!guitest::underWindowManager() || ::testing::Test::HasFailure()) return;
        // the program hears of the activation after the window manager has made it
        auto active = [&] { return guitest::activeForWindowManager(&w) && QApplication::activeWindow() == &w; };
        EXPECT_TRUE(guitest::waitSettled([&] { return guitest::stackedAbove(&record, &w) && active(); }))
            << record.objectName().toStdString() << (guitest::stackedAbove(&record, &w) ? " above" : " behind")
            << " the duplicate window, which is " << (active() ? "active" : "not active");
    };
    // where each comes up, its frame's top left corner: its design placement (the statement
    // windows grow by what their frame takes, see StatementWindowsMarkMonthsAndPaintTheirCaptions)
    const std::map<QString, QPoint> placements = {
        {"fmIFLData", {200, 108}}, {"fmSFLData", {200, 108}}, {"fmSvedRecI", {173, 123}}, {"fmSvedRecS", {165, 129}}};
    auto shows = [&](DuplicatesWindow& w, ui::Form& record, QPushButton* button) {
        focusGrid(w);
        button->click();
        ASSERT_TRUE(guitest::waitFramed(&record));
        const QPoint at = placements.at(record.objectName());
        if (guitest::underWindowManager())
            EXPECT_TRUE(guitest::waitSettled([&] { return guitest::frameOf(&record).topLeft() == at; }))
                << "framed at " << guitest::frameOf(&record).x() << "," << guitest::frameOf(&record).y();
        inFront(w, record);
    };
    // Shown, closed by a click on its button, shown again, closed by Esc after a click into it.
    auto closes = [&](DuplicatesWindow& w, ui::Form& record, QPushButton* button, QPushButton* close) {
        SCOPED_TRACE(record.objectName().toStdString());
        shows(w, record, button);
        QTest::mouseClick(record.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(&record, close->rect().center()));
        EXPECT_TRUE(guitest::waitFor([&] { return !record.isVisible(); })) << "the close button did nothing";
        shows(w, record, button);
        ASSERT_TRUE(guitest::focusInWindow(&record, close)) << "the record window takes no keyboard";
        QTest::keyClick(record.windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(guitest::waitFor([&] { return !record.isVisible(); })) << "Esc did nothing";
        EXPECT_EQ(record.windowHandle()->transientParent(), nullptr) << "hidden, it still stands for the window";
    };
    auto persons = [&](bool both) {
        bool up = false;
        whenUp(named("fmSpisDbl"), [&](QWidget* m) {
            auto& w = *static_cast<TfmSpisDbl*>(m);
            up = true;
            closes(w, ifl, w.bnImp, ifl.OKBtn);
            if (both) {
                closes(w, sfl, w.bnDk, sfl.OKBtn);
                // both at once, the imported one shown last
                shows(w, sfl, w.bnDk);
                shows(w, ifl, w.bnImp);
                inFront(w, sfl);
            }
            w.setModalResult(ui::mrOk);
        });
        ShowSpisDbl(dm());
        EXPECT_TRUE(up);
    };
    persons(true);
    bool statements = false;
    whenUp(named("fmSvedDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSvedDbl*>(m);
        statements = true;
        closes(w, recI, w.bnImp, recI.OKBtn);
        closes(w, recS, w.bnDk, recS.OKBtn);
        // the two overlap by design: both stand above the duplicate window
        shows(w, recS, w.bnDk);
        shows(w, recI, w.bnImp);
        inFront(w, recS);
        w.setModalResult(ui::mrOk);
    });
    ShowSvedDbl(dm(), 3);
    EXPECT_TRUE(statements);
    persons(false);
    for (ui::Form* r : std::initializer_list<ui::Form*>{&ifl, &sfl, &recI, &recS})
        EXPECT_EQ(r->windowHandle()->transientParent(), nullptr)
            << r->objectName().toStdString() << " still stands for a window that is gone";
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

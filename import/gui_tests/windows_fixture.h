// The windows of the import on the import's scratch installation: a few reference rows, the
// settings file in a program folder of the test, the data module, the standard error box
// recorded, and helpers to press keys as a user does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../tests/import_fixture.h"
#include "application.h"
#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "error_box.h"
#include "window_settings.h"

namespace wintest {

using imptest::append;
using imptest::column;
using imptest::read;
using imptest::Row;

using guitest::named;
using guitest::whenUp;

// A key pressed as a user presses it on the window that has the focus: shortcuts first.
inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to) << "no widget has the focus";
    QTest::keyClick(to, Qt::Key(key), mods);
}
// A character typed into the window with the focus.
inline void type(const QString& text) {
    for (QChar c : text) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_TRUE(to) << "no widget has the focus";
        QKeyEvent p(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(to, &p);
    }
}

// The program folder with the settings file, the installation with a few reference rows, and
// the data module.
class WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        append("DK_S", "KLSTR22", {{{"KOD", "643"}, {"NAME", "Россия"}}, {{"KOD", "804"}, {"NAME", "Украина"}}});
        append("DK_S", "KLDOC30", {{{"CODE", "21"}, {"NAMEF", "Паспорт"}, {"SHABLON", "99 99 999999"}}});
        append("DK_S", "K1REG", {{{"KODREG", "50"}, {"NAME", "Московская"}, {"TIP", "102"}}});
        append("DK_S", "K7SOCR", {{{"LEV", "1"}, {"NAME", "обл"}, {"CODE", "102"}}});
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(dir_.path());
        gorn::OpenIniFile(QStringLiteral("Gorn32"));
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        ui::setProcessFormats(QStringLiteral("dd.mm.yyyy"), QLatin1Char('.'), QLatin1Char(','), QLatin1Char(' '));
    }
    void TearDown() override {
        dm_.reset();
        gorn::CloseIniFile();
        ui::setErrorBoxHandler(nullptr);
        ui::setProgramFolder(QString());
    }
    // After the rows are written: the data module on the installation.
    dk::TdmGORN& dm() {
        if (!dm_) dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << ui::errorMessage(e); });
        return *dm_;
    }

    QTemporaryDir dir_;
    imptest::Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

}  // namespace wintest

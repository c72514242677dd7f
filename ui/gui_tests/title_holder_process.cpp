// When started with DK_HOLD_TITLES (see guitest::TitleHolder), this binary only holds those
// titles in the registry until its standard input closes, then exits. It happens before
// main(), so no QApplication and no test runs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "window_titles.h"

namespace {
const bool gHolder = [] {
    const QByteArray titles = qgetenv("DK_HOLD_TITLES");
    if (titles.isEmpty()) return false;
    std::vector<std::unique_ptr<ui::TitleLock>> locks;
    for (const QString& t : QString::fromUtf8(titles).split(QLatin1Char('\n')))
        locks.push_back(std::make_unique<ui::TitleLock>(t));
    std::printf("holding\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    locks.clear();
    std::_Exit(0);
}();
}  // namespace

/*
 * Installs Qt's Russian "qtbase" translations from Qt's translations folder into the running
 * application, at most once per process.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool installQtTranslations() {
    // The translator is parented to the application object. The static pointer stays null after a
    // failed load, so a later call tries to load again, while after success every further call
    // returns true at once.
    static QTranslator* installed = nullptr;  // lives with the application
    if (installed) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

}  // namespace ui

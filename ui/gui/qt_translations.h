// Qt's own texts in Russian, the language of the programs: the standard dialogs (the open
// dialog, the message boxes) and their buttons.
#pragma once

namespace ui {

// Loads Qt's Russian translations (Debian package qt6-translations-l10n) into the
// application; false when they are not installed, and Qt's texts stay English.
bool installQtTranslations();

}  // namespace ui

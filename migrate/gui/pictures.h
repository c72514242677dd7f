// The pictures of migr32, drawn at run time: the title picture of the main window, the
// pictures of the two dialogs and the button glyphs.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace migr {

enum class MigrGlyph { Close, Execute, Ok, Yes, No, Cancel };

QIcon migrGlyph(MigrGlyph g);
QPixmap migrTitlePicture();     // 295 x 104
QPixmap migrNoticePicture();    // 31 x 53
QPixmap migrQuestionPicture();  // 41 x 53

}  // namespace migr

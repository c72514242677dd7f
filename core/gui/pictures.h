// The program's own pictures, drawn at run time: tool bar glyphs, the dialogs' pictures and
// button glyphs, the title picture of the splash window and the About picture.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace gorn {

enum class Glyph { ImportDos, ImportWin, KladrImport, KladrRemove, RunDannik, Exit, Ok, Yes, No, Cancel };

// A 16x16 glyph (tool buttons and dialog buttons), with its greyed form for disabled state.
QIcon glyphIcon(Glyph g);

QPixmap exclamationPicture();  // notice dialog, 31 x 53
QPixmap questionPicture();     // question dialog, 41 x 53
QPixmap titlePicture();        // splash window and main window, 388 x 283
QPixmap aboutPicture();        // About box, 96 x 74

}  // namespace gorn

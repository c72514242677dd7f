// The pieces the programs' dialog designs are made of, placed in pixels: the dialog with its
// panel and picture, labels, and buttons with a glyph.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace ui {

class Form;

// A label whose text is centred on its place, from the top.
struct LabelDesign {
    QRect place;
    QFont font;
    QColor colour;
    bool wrap = false;  // over several rows
};

struct ButtonDesign {
    QString caption;
    QRect place;
    QFont font;
    QIcon glyph;
};

// What both dialogs have: a caption, a background colour, a fixed client size, and a sunken
// panel with a stretched picture in it.
struct DialogFrame {
    QString caption;
    QColor background;
    QSize client;
    QRect panel;
    QRect picturePlace;
    QPixmap picture;
};

// Makes dialog the fixed dialog (centred on the screen when shown) that frame gives, and returns
// its picture, named pictureName.
QLabel* setUpDialog(Form* dialog, const DialogFrame& frame, const char* pictureName);
QLabel* addLabel(QWidget* parent, const char* name, const LabelDesign& design);
QPushButton* addButton(QWidget* parent, const char* name, const ButtonDesign& design);

}  // namespace ui

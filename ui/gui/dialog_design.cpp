/*
 * Builds dialogs from pixel designs. setUpDialog fixes a Form's caption, size and background and
 * adds a sunken panel and a stretched picture. addLabel and addButton each create one child at its
 * design place, named from the given string.
 */
#include "dialog_design.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "form.h"

namespace ui {

QLabel* setUpDialog(Form* dialog, const DialogFrame& d, const char* pictureName) {
    dialog->setWindowTitle(d.caption);
    dialog->setFixedDialog(d.client.width(), d.client.height());
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, d.background);
    dialog->setPalette(pal);
    // Without autofill, the Window colour set in the palette is not painted behind the children.
    dialog->setAutoFillBackground(true);

    // Created before the picture, so the picture, as a later sibling, is drawn above the panel.
    auto* panel = new QFrame(dialog);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(d.panel);

    auto* picture = new QLabel(dialog);
    picture->setObjectName(QLatin1String(pictureName));
    picture->setGeometry(d.picturePlace);
    picture->setScaledContents(true);
    picture->setPixmap(d.picture);
    return picture;
}

QLabel* addLabel(QWidget* parent, const char* name, const LabelDesign& d) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(d.place);
    // The text colour comes from the palette's WindowText role, set just below.
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(d.wrap);
    l->setFont(d.font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, d.colour);
    l->setPalette(p);
    return l;
}

QPushButton* addButton(QWidget* parent, const char* name, const ButtonDesign& d) {
    auto* b = new QPushButton(d.glyph, d.caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(d.place);
    b->setFont(d.font);
    return b;
}

}  // namespace ui

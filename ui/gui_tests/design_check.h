// Checks of a window's components against its design: where each stands, its type and colour,
// and the pictures it shows.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace guitest {

// A label as a design gives it: name, place, type (family as the design names it, pixel height,
// bold), text colour, and whether it wraps its text over several rows.
struct ExpectedLabel {
    const char* name;
    QRect place;
    const char* family;
    int px;
    bool bold;
    QColor colour;
    bool wrap;
};

// The design's labels are centred on their place, their text from the top.
inline void expectLabel(const QWidget* window, const ExpectedLabel& d) {
    SCOPED_TRACE(d.name);
    const auto* l = window->findChild<QLabel*>(QLatin1String(d.name));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->geometry(), d.place);
    EXPECT_EQ(l->font().family(), QLatin1String(d.family));
    EXPECT_EQ(l->font().pixelSize(), d.px);
    EXPECT_EQ(l->font().bold(), d.bold);
    EXPECT_EQ(l->palette().color(QPalette::WindowText), d.colour);
    EXPECT_EQ(l->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(l->wordWrap(), d.wrap);
}

inline bool sameImage(const QPixmap& a, const QPixmap& b) {
    return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
           b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// A stretched picture at its place, showing picture.
inline void expectPicture(const QWidget* window, const char* name, const QRect& place,
                          const QPixmap& picture) {
    SCOPED_TRACE(name);
    const auto* l = window->findChild<QLabel*>(QLatin1String(name));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->geometry(), place);
    EXPECT_TRUE(l->hasScaledContents());
    EXPECT_TRUE(sameImage(l->pixmap(), picture));
}

// A button's glyph: the given icon's, in its normal and its disabled form.
inline void expectGlyph(const QAbstractButton* b, const QIcon& glyph) {
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
        EXPECT_TRUE(sameImage(b->icon().pixmap(16, mode), glyph.pixmap(16, mode)))
            << b->objectName().toStdString() << " in mode " << int(mode);
}

// A sunken panel (a bare frame, not a label) at its place.
inline void expectPanel(const QWidget* window, const QRect& place) {
    int found = 0;
    for (const QFrame* f : window->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        if (f->metaObject() != &QFrame::staticMetaObject || f->geometry() != place) continue;
        ++found;
        EXPECT_EQ(f->frameShape(), QFrame::Panel);
        EXPECT_EQ(f->frameShadow(), QFrame::Sunken);
    }
    EXPECT_EQ(found, 1) << "panels at " << place.x() << "," << place.y();
}

// A window in the designs' silver.
inline void expectSilver(const QWidget* w) {
    EXPECT_TRUE(w->autoFillBackground());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(192, 192, 192));
}

// A button: caption, place and type.
inline void expectButton(const QAbstractButton* b, const QString& caption, const QRect& place,
                         const char* family, int px) {
    ASSERT_TRUE(b);
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_EQ(b->text(), caption);
    EXPECT_EQ(b->geometry(), place);
    EXPECT_EQ(b->font().family(), QLatin1String(family));
    EXPECT_EQ(b->font().pixelSize(), px);
    EXPECT_FALSE(b->font().bold());
}

// A dialog of fixed size, its client area size, with the outer frame centred on the screen's
// available area.
inline void expectFixedAndCentred(const QWidget* d, const QSize& client) {
    EXPECT_EQ(d->size(), client);
    EXPECT_EQ(d->minimumSize(), client);
    EXPECT_EQ(d->maximumSize(), client);
    const QRect area = d->screen()->availableGeometry();
    const QRect frame = d->windowHandle() ? d->windowHandle()->frameGeometry() : d->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << frame.y();
}

}  // namespace guitest

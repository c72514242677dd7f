/*
 * Builds the notice dialog from a fixed layout handed to ui::WarningDialogBase, and ShowAhtung
 * runs it modally. The constructor cuts both texts to kDialogLineMax characters. formShow hands
 * them to showLines before the base class's own show step, so the lines are placed when that step
 * runs.
 */
#include "warning_dialog.h"

#include "design_style.h"
#include "pictures.h"

namespace gorn {
namespace {

// gorn32's notice: lines of 13 pixels, the first at left 30.
ui::WarningDesign design() {
    // Positions are pixels in a client area of 374 by 120. The second line uses a maroon font and
    // a taller box than the first.
    return {
        .frame = {.caption = QStringLiteral("К Вашему сведению ..."),
                  .background = ui::colors::kSilver,
                  .client = QSize(374, 120),
                  .panel = QRect(2, 2, 369, 81),
                  .picturePlace = QRect(6, 16, 31, 53),
                  .picture = exclamationPicture()},
        .line1 = {QRect(30, 14, 337, 23), ui::pxFont("Times New Roman", 13, true), Qt::black},
        .line2 = {QRect(33, 36, 332, 40), ui::pxFont("Times New Roman Cyr", 13, true), QColor(128, 0, 0), true},
        .button = {QStringLiteral("&Продолжить"), QRect(127, 90, 120, 27), ui::pxFont("Arial", 13),
                   glyphIcon(Glyph::Ok)},
        .pairTop1 = 11,
        .pairTop2 = 36,
        .aloneTop = 30,
    };
}

}  // namespace

TfmAhtung::TfmAhtung(const QString& line1, const QString& line2, QWidget* owner)
    : ui::WarningDialogBase(design(), owner),
      mes1_(line1.left(kDialogLineMax)),
      mes2_(line2.left(kDialogLineMax)) {}

void TfmAhtung::formShow() {
    showLines(mes1_, mes2_);
    WarningDialogBase::formShow();
}

bool ShowAhtung(const QString& line1, const QString& line2) {
    TfmAhtung dlg(line1, line2);
    // The dialog is destroyed on return. Any modal result other than ui::mrOk, such as closing the
    // window, gives false.
    return dlg.showModal() == ui::mrOk;
}

}  // namespace gorn

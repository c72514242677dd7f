/*
 * Gives ui::WarningDialogBase the design of the notice dialog and turns its modal result into a
 * true or false. Each call places its two lines from pairTop1, pairTop2 and aloneTop.
 */
#include "warning_dialog.h"

#include "fonts.h"
#include "pictures.h"

namespace migr {
namespace {

// Both lines in 15-pixel type, the first aligned with the second.
ui::WarningDesign design() {
    // When both lines are shown they stand at y 11 and 36. A line shown alone moves to 30, as the
    // notice tests expect for either empty line.
    return {
        .frame = {.caption = QStringLiteral("К Вашему сведению ..."),
                  .background = kSilver,
                  .client = QSize(374, 120),
                  .panel = QRect(2, 2, 369, 81),
                  .picturePlace = QRect(6, 16, 31, 53),
                  .picture = migrNoticePicture()},
        .line1 = {QRect(33, 14, 332, 23), pxFont("Times New Roman", 15, true), Qt::black},
        .line2 = {QRect(33, 36, 332, 40), pxFont("Times New Roman Cyr", 15, true), kMaroon, true},
        .button = {QStringLiteral("&Продолжить"), QRect(127, 90, 120, 27), pxFont("Arial", 13, false),
                   migrGlyph(MigrGlyph::Ok)},
        .pairTop1 = 11,
        .pairTop2 = 36,
        .aloneTop = 30,
    };
}

}  // namespace

TfmAhtung::TfmAhtung(QWidget* owner) : ui::WarningDialogBase(design(), owner) {}

bool TfmAhtung::ShowAhtung(const QString& line1, const QString& line2) {
    showLines(line1, line2);
    // Any result other than ui::mrOk, such as a close by the close box, gives false.
    return showModal() == ui::mrOk;
}

}  // namespace migr

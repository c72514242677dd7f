// Where a window with a stored placement opens: as stored while its title bar can be taken hold
// of on a screen, else moved onto the screen (a placement from a larger screen, or edited by hand).
#include <gtest/gtest.h>

#include <QList>
#include <QRect>

#include "window_frame.h"

namespace {

const QRect kSmall(0, 0, 800, 600);
// a screen with a panel of 30 pixels at its bottom: what is left to the windows
const QRect kAbovePanel(0, 0, 800, 570);
// a second screen to the right of the first, taller, and its top lower
const QRect kRight(800, 100, 1280, 1024);

struct Case {
    const char* name;
    QRect stored;
    int titleHeight;
    bool fixedSize;
    QList<QRect> areas;
    QRect opens;
};

}  // namespace

TEST(ReachablePlacement, MovesOntoTheScreenOnlyWhenTheTitleBarIsOutOfReach) {
    const Case cases[] = {
        // on the screen: as stored
        {"inside", QRect(100, 80, 400, 300), 20, false, {kSmall}, QRect(100, 80, 400, 300)},
        {"filling the area exactly", QRect(0, 0, 800, 600), 20, false, {kSmall}, QRect(0, 0, 800, 600)},
        {"larger, its title bar on the screen", QRect(0, 0, 1000, 800), 20, false, {kSmall},
         QRect(0, 0, 1000, 800)},
        {"partly off to the left and the top, dragged there", QRect(-300, -7, 400, 300), 20, false,
         {kSmall}, QRect(-300, -7, 400, 300)},
        {"partly off to the right and the bottom", QRect(600, 450, 400, 300), 20, false, {kSmall},
         QRect(600, 450, 400, 300)},
        {"half the title bar's height above the top", QRect(100, -10, 400, 300), 20, false, {kSmall},
         QRect(100, -10, 400, 300)},
        {"a grip's width of it at the right edge", QRect(760, 100, 400, 300), 20, false, {kSmall},
         QRect(760, 100, 400, 300)},
        {"a grip's width of it at the left edge", QRect(-360, 100, 400, 300), 20, false, {kSmall},
         QRect(-360, 100, 400, 300)},
        {"a window narrower than a grip, wholly on the screen", QRect(770, 100, 30, 200), 20, false,
         {kSmall}, QRect(770, 100, 30, 200)},
        {"only the title bar at the bottom", QRect(100, 580, 400, 300), 20, false, {kSmall},
         QRect(100, 580, 400, 300)},
        {"on the second screen", QRect(1500, 900, 400, 300), 20, false, {kSmall, kRight},
         QRect(1500, 900, 400, 300)},
        {"the title bar across both screens", QRect(700, 150, 400, 300), 20, false, {kSmall, kRight},
         QRect(700, 150, 400, 300)},

        // out of reach: moved onto the screen, the size kept
        {"off to the right", QRect(1000, 100, 400, 300), 20, false, {kSmall}, QRect(400, 100, 400, 300)},
        {"below", QRect(100, 700, 400, 300), 20, false, {kSmall}, QRect(100, 300, 400, 300)},
        {"left and above", QRect(-900, -700, 400, 300), 20, false, {kSmall}, QRect(0, 0, 400, 300)},
        {"only the title bar above the top", QRect(100, -20, 400, 300), 20, false, {kSmall},
         QRect(100, 0, 400, 300)},
        {"less than half the title bar's height above the top", QRect(100, -11, 400, 300), 20, false,
         {kSmall}, QRect(100, 0, 400, 300)},
        {"less than a grip's width at the right edge", QRect(761, 100, 400, 300), 20, false, {kSmall},
         QRect(400, 100, 400, 300)},
        {"less than a grip's width at the left edge", QRect(-361, 100, 400, 300), 20, false, {kSmall},
         QRect(0, 100, 400, 300)},
        {"a narrow window partly off", QRect(780, 100, 30, 200), 20, false, {kSmall},
         QRect(770, 100, 30, 200)},
        {"a higher title bar, less than half of it on the screen", QRect(100, 590, 400, 300), 24, false,
         {kSmall}, QRect(100, 300, 400, 300)},
        {"the title bar on the screen but under the panel", QRect(100, 575, 400, 300), 20, false,
         {kAbovePanel}, QRect(100, 270, 400, 300)},
        {"a fixed dialog off to the right", QRect(1000, 100, 433, 376), 22, true, {kSmall},
         QRect(367, 100, 433, 376)},

        // larger than the area and out of reach: cut to the area, a fixed window only moved
        {"larger and off the screen", QRect(900, 650, 1000, 800), 20, false, {kSmall},
         QRect(0, 0, 800, 600)},
        {"wider only, below", QRect(-50, 640, 1000, 300), 20, false, {kSmall}, QRect(0, 300, 800, 300)},
        {"a fixed window larger than the area keeps its size", QRect(900, 650, 1000, 800), 20, true,
         {kSmall}, QRect(0, 0, 1000, 800)},

        // several screens: onto the one that holds most of it, else the first (primary)
        {"mostly on the second screen, the title bar above it", QRect(1000, 50, 400, 300), 20, false,
         {kSmall, kRight}, QRect(1000, 100, 400, 300)},
        {"on no screen", QRect(5000, 5000, 400, 300), 20, false, {kSmall, kRight},
         QRect(400, 300, 400, 300)},
        {"larger than the second screen that holds most of it", QRect(1000, -500, 1500, 1300), 20,
         false, {kSmall, kRight}, QRect(800, 100, 1280, 1024)},

        // no screen known: nothing to measure against
        {"no screen", QRect(5000, 5000, 400, 300), 20, false, {}, QRect(5000, 5000, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::reachablePlacement(c.stored, c.titleHeight, c.fixedSize, c.areas), c.opens);
    }
}

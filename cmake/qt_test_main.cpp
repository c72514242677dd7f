// main() of the GoogleTest executables that need a QApplication: headless by default; under a
// window manager the tests start once it frames windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "../ui/gui_tests/gui_test_util.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!guitest::waitForWindowManager()) {
        std::fprintf(stderr, "the window manager framed no window in time\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

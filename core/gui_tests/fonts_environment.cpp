// The windows under test use the program's font substitutions, as gorn32 does at its start.
#include <gtest/gtest.h>

#include "application.h"

namespace {
class Fonts : public ::testing::Environment {
public:
    void SetUp() override { ui::installFontSubstitutions(); }
};
const auto* gFonts = ::testing::AddGlobalTestEnvironment(new Fonts);
}  // namespace

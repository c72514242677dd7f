// The windows under test use the programs' font substitutions, as gorn32 does at its start.
// Included once by each test executable of the programs' windows.
#pragma once
#include <gtest/gtest.h>

#include "application.h"

namespace {
class Fonts : public ::testing::Environment {
public:
    void SetUp() override { ui::installFontSubstitutions(); }
};
const auto* gFonts = ::testing::AddGlobalTestEnvironment(new Fonts);
}  // namespace

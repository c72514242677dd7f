// The font substitutions of the program for the windows under test.
#include "../../ui/gui_tests/fonts_environment.h"

// The same title-holding mode as the Qt layer's tests have (see guitest::TitleHolder).
#include "../../ui/gui_tests/title_holder_process.cpp"

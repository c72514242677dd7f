// The second process of the title checks (see guitest::TitleHolder).
#include "../../ui/gui_tests/title_holder_process.cpp"

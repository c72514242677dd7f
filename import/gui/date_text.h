// The text of a date field as the import's windows show it: "dd.mm.yyyy", and an empty text
// for an empty date (never the zero date 30.12.1899).
#pragma once

#include <string>

#include "dbe/field.h"
#include "dbe/formats.h"

namespace gorn {

inline std::string DateText(const dbe::Field& f) {
    return f.isNull() ? std::string() : dbe::formatDate(f.asDate());
}

}  // namespace gorn

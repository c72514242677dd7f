// The layouts of the earlier versions' tables, as far as the conversions read them; the
// sample installation and the tests build earlier versions' data from them.
#pragma once

#include <vector>

#include "dbe/field.h"

namespace migr {

using Defs = std::vector<dbe::FieldDef>;

Defs upiDefs(int version);  // UPI, UPI21, UPI23, UPI24 or UPI30 by version code
Defs spisokDefs();          // 2.0w to 2.2w
Defs spisok23Defs();        // 2.3w to 3.1w (spisok23, spisok30)
Defs svBaseDefs();          // 2.0w to 2.1w
Defs svBase22Defs();        // 2.2w to 2.4w
Defs svBase30Defs();        // 3.0w, 3.1w
Defs doxodDefs();
Defs vicetDefs();
Defs newhomeDefs();

}  // namespace migr

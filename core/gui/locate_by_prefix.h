// Searching a data set record by record for a text that a field begins with (the find
// command of the duplicate windows).
#pragma once

#include <QString>

namespace dbe {
class Table;
}

namespace gorn {

// From the current record (never compared itself) one record at a time forward or backward,
// without wrapping around: the first record whose field text, leading blanks and control
// characters removed, begins with the prefix, both upper-cased (Cyrillic included; at most
// 255 characters of the prefix count). The hourglass shows and the controls bound to the data
// set are disabled meanwhile. Without a hit the data set goes back to the record it was on.
// An empty prefix finds the next (previous) record. Errors of the engine pass on; the cursor
// and the controls are restored all the same.
bool LocateByPrefix(dbe::Table& dataSet, const QString& fieldName, const QString& prefix,
                    bool forward);

}  // namespace gorn

// Pack of a table held exclusively: a new table file without the deleted records and a new
// production index with every tag regenerated, written beside the old files and moved into
// place under the replacement protocol of crash_safety.h.
#pragma once

namespace dbe {

class SharedTable;

// The shared state must be held exclusively by its one user. On success the state works on the
// new file; on failure the old files are untouched, or (when the failure came after the table
// file was replaced) the state works on the new file, refuses writes, and the next open
// finishes the replacement. Throws dbe::Error.
void packTable(SharedTable& table);

}  // namespace dbe

// The working tables that the import command may empty before an import: the statements'
// lines, the statements, the list of persons, the documents, the tax-card and calculation
// tables and the tax cards (the data module's importTables, in that order). UPI32 and the
// reference books are never emptied.
#pragma once

namespace dk {
class TdmGORN;
}

namespace dkimp {

// First opens every one of the 21 tables exclusively (held until the end, so that no other
// user comes in between) and makes sure each can be written (no write-protected .dbf or
// .mdx); when one cannot be opened or written, the engine's error passes on and no table has
// been emptied. Then empties them one after the other, in order: each keeps its file, its
// structure and its index tags. The tables are closed again afterwards, whatever happened.
void EmptyWorkingTables(dk::TdmGORN& dm);

}  // namespace dkimp

// The repair after a program died in the middle of a change of a table it shared with others.
//
// Every change in shared use makes the index's change sequence odd first and even again last,
// all under the table's write lock (shared_table.h). A program killed in between leaves the
// sequence odd and the index half changed (an entry removed and its new one not yet in, the
// entries of an append whose record never came), and releases the lock as it dies. Whoever
// takes the write lock next and finds the sequence odd with this engine's mark knows that
// nobody is changing the table, so the change was left unfinished: before anything else reads
// or changes the table it repairs it, under the write lock held exclusively. Every tag is
// built anew from the records the table's count covers, inside the index file itself, since
// the others keep it mapped (MdxFile::rebuildInPlace); the end-of-file mark goes back after
// the last counted record (an append that never set its count is dropped, and its record
// number is free again only now that its entries are gone). The sequence stays odd until the
// repair is complete, so a repair that is itself killed is done again by the next program.
//
// The writer marks the dead program left stay: the next open that has the table to itself
// runs the full recovery (crash_safety.h) as before.
#pragma once

#include <string>

#include "dbe/cp866.h"

namespace dbe {

class File;

namespace recovery {

// For the holder of the write lock held exclusively: when the index file at mdxPath says that
// a change was left unfinished, repairs the table at dbfPath (open as dbf) as above; false
// when there was nothing to repair. Throws dbe::Error when the repair fails (the sequence then
// stays odd, for the next try). The keys are built in the code page of the table's text.
bool repairInterruptedChange(const std::string& dbfPath, File& dbf, const std::string& mdxPath,
                             CodePage codePage);

}  // namespace recovery
}  // namespace dbe

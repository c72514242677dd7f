// Undoing a transaction from its journal (journal.h): the rollback of a connection's open
// transaction, and the recovery of a transaction that a program left open when it ended.
//
// The changes are undone newest first, in one walk over the journal for all its tables, through
// each table's normal write path, so its index tags follow: a change gets the record's earlier
// bytes back; an appended record is taken out of the file while it is still the last one (the
// count is restored) and marked deleted otherwise; then the room at the end of the file is cut.
// Tables are independent: one that fails does not stop the others.
//
// The rollback of the program's own transaction undoes every change it made, even where a
// table outside the transaction changed the record since. The recovery undoes a change only
// where the record still holds what the transaction wrote (a record that another program
// changed since keeps that change). The journal's last change is the exception: the program may
// have ended while it wrote that record, so its earlier bytes come back also where the record
// holds, at every byte, the earlier or the later byte, a mix that only such a write leaves;
// a record that holds anything else is left as it is. An append is taken out only when its
// record is complete and counted (see crash_safety.h), and never a record that was there before
// the transaction first changed the table; a table whose record length is no longer the
// journal's, or that holds fewer records than the transaction found (emptied or packed since),
// is left alone.
//
// Recovery runs when a connection connects and before any table is opened (SharedTable::
// acquire, whatever the table is opened through): every journal in the folder whose lock can
// be taken (its program has ended) is rolled back, its tables opened shared (other programs may
// have them open and go on using them), changed under their write locks and synced; then the
// journal is ended (its transaction number set to 0) and removed. A journal is applied only
// when it can be ended, so that it is never applied twice: one that this program cannot write
// (write-protected, another user's) is left alone, and its tables do not open, with the reason,
// until a program that can write it has rolled it back (a removal refused afterwards, as in a
// folder with the sticky bit, leaves an ended journal, which is never applied again). A dead
// journal that cannot be read (open refused, a read error) may hold back any table of the
// folder: none opens, with the reason, until it can be read. A table that cannot be rolled back
// now (a write-protected file, a table held exclusively by another program, a failing write)
// keeps its part of the journal, the tables done are marked in it, and the next open tries
// again; an open of that table fails with the error meanwhile, so that nobody reads it half
// rolled back. A journal without an open transaction (its program ended after a commit) is
// simply removed. A connect does not fail for any of these: the opens of the tables do.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "journal.h"

namespace dbe {

class SharedTable;

namespace journal {

enum class Undo { Rollback, Recovery };

// Undoes the changes of c on tables[k] for table number k (nullptr or missing: left alone). A
// table is left at its first error (its changes after it in undo order are not tried); the
// errors by table number of the journal, null for a table undone.
std::vector<std::exception_ptr> undoTables(const Contents& c,
                                           const std::vector<SharedTable*>& tables, Undo how);

// Rolls back the transactions left open in folder by programs that have ended (see above).
// When tablePath (a table of the folder, or empty) is held back by a journal that could not be
// rolled back, throws why; other failures wait for a later open.
void recoverFolder(const std::string& folder, const std::string& tablePath);

// Whether this thread is inside a recovery: the tables it opens do not recover again.
bool recovering();

}  // namespace journal
}  // namespace dbe

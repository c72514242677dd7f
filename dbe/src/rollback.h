// Undoing a transaction from its journal (journal.h): the rollback of a connection's open
// transaction, and the recovery of a transaction that a program left open when it ended.
//
// Each table's changes are undone newest first through the table's normal write path, so its
// index tags follow: a change gets the record's earlier bytes back; an appended record is taken
// out of the file while it is still the last one (the count is restored) and marked deleted
// otherwise; then the room at the end of the file is cut. Tables are independent: one that
// fails does not stop the others.
//
// The rollback of the program's own transaction undoes every change it made, even where a
// table outside the transaction changed the record since. The recovery undoes a change only
// where the record still holds what the transaction wrote (a record that another program
// changed since keeps that change), except for the journal's last change: the program may have
// ended while it wrote that record, so its earlier bytes come back whatever it holds. An
// append is taken out only when its record is complete and counted (see crash_safety.h), and
// never a record that was there before the transaction first changed the table; a table whose
// record length is no longer the journal's, or that holds fewer records than the transaction
// found (emptied or packed since), is left alone.
//
// Recovery runs when a connection connects and before any table is opened (SharedTable::
// acquire, whatever the table is opened through): every journal in the folder whose lock can
// be taken (its program has ended) is rolled back table by table, each table opened shared
// (other programs may have it open and go on using it), changed under its write lock and synced;
// then the journal is removed. A table that cannot be rolled back now (a write-protected file,
// a table held exclusively by another program, a failing write) keeps its part of the journal,
// the tables done are marked in it, and the next open tries again; an open of that table fails
// with the error meanwhile, so that nobody reads it half rolled back. A journal without an
// open transaction (its program ended after a commit) is simply removed.
#pragma once

#include <cstdint>
#include <string>

#include "journal.h"

namespace dbe {

class SharedTable;

namespace journal {

enum class Undo { Rollback, Recovery };

// Undoes the changes of table number `table` in c. Throws the first error (the table's
// changes after it in undo order are not tried).
void undoTable(SharedTable& t, const Contents& c, uint16_t table, Undo how);

// Rolls back the transactions left open in folder by programs that have ended (see above).
// When tablePath (a table of the folder, or empty) is among the tables that could not be
// rolled back, throws why; other failures wait for a later open.
void recoverFolder(const std::string& folder, const std::string& tablePath);

// Whether this thread is inside a recovery: the tables it opens do not recover again.
bool recovering();

}  // namespace journal
}  // namespace dbe

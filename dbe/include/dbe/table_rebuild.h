// New contents for a table, built in a new table beside it and put in its place only when they
// are complete, so that a job that fails half-way (a value that does not fit, a lookup that
// fails, a process killed) leaves the table exactly as it was.
//
// The new table is NAME.dbf.tmp in the table's folder: the same header and fields, no index
// while it fills. commit() builds the production index with the table's own tags from the new
// records (by sort), syncs both new files and moves them over the old ones under the
// replacement protocol of pack (a kill at any moment leaves the old pair or the new pair; the
// next open removes what an interrupted rebuild left). The table itself is held exclusively from
// the start, so that nobody changes it meanwhile.
#pragma once

#include <memory>
#include <string>

#include "dbe/error.h"
#include "dbe/table.h"

namespace dbe {

class TableRebuild {
  public:
    // target: a Table that names the table (database and table name; its own state is not
    // used). The table is opened exclusively for the life of the rebuild, which fails as an
    // open does (NoSuchTable, NeedExclusiveAccess while any other Table or program has it
    // open, NoSuchIndex, InvalidIndexExpr for a tag this engine cannot build, ...); then the
    // empty new table is created. Nothing of the table is written.
    explicit TableRebuild(const Table& target);
    // Without a successful commit() the new table is removed and the table stays as it was.
    ~TableRebuild();
    TableRebuild(const TableRebuild&) = delete;
    TableRebuild& operator=(const TableRebuild&) = delete;

    // The new table, open (exclusively): append the new records to it.
    Table& table();
    // The table's file.
    const std::string& path() const;
    // An error met while filling table(), as the user knows the table: the new files (which he
    // never sees) named as the table's own. The rebuild's own errors come so already.
    Error tableError(const Error& e) const;

    // Closes the new table (an unposted record is discarded) and puts it in the table's place.
    // On failure the table is untouched, or, when the failure came after its file was
    // replaced, the next open of the table finishes the replacement. Either way the rebuild
    // has ended: table() is closed and the table is no longer held.
    void commit();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace dbe

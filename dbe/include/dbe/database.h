// A database connection: a name that tables use as their database name, standing for an
// alias (or a folder), and the transactions of the tables opened through it.
//
//   dbe::Database db("dbGorn", "DK_B");
//   db.connect();
//   table.setDatabaseName("dbGorn");  // the table lives in DK_B's folder and takes part
//   db.startTransaction(); ... table.post(); ... db.commit();
//
// Connection names are known to every Table of the process while the Database object lives;
// they match without regard to letter case and come before an alias of the same name. A
// table opened on the name of a connection that is not connected connects it.
//
// Transactions:
// - One at a time per connection; starting a second raises Error(TransactionActive);
//   commit() and rollback() without one raise Error(NoTransaction).
// - Only Table objects opened with the connection's name as database name take part, and
//   tables enlisted for the open transaction (enlist()). Every other Table, even on the same
//   file, writes at once and is never rolled back.
// - Isolation is "dirty read": writes go straight to the table files, so every cursor of the
//   process (and other programs) sees uncommitted records at once. Commit makes them final;
//   it does not flush the files.
// - The undo information lives in a journal file in the connection's folder (the file and its
//   format: dbe/src/journal.h), one per connection, made at the first change of its first
//   transaction and removed at disconnect. Each change's entry (the record's bytes before and
//   after it, or the appended record) is written before the change reaches the table or its
//   index; a journal that cannot be written refuses the change with the file system's error
//   (naming table, database and journal) and nothing of it is written. The commit point is
//   one write that marks the journal's transaction ended.
// - Rollback undoes the appends, edits and deletes of the participating tables, newest first,
//   through the table's normal write path (so the index tags follow). An appended record is
//   taken out of the file while it is still the last one, so the record count is restored;
//   after a later append by someone else it is marked deleted instead. An edit or delete gets
//   its record's earlier bytes back, even when a table outside the transaction changed the
//   record since. The participating tables are then refreshed.
// - A program that ends inside a transaction (killed, crashed) leaves its journal behind, and
//   the transaction is rolled back before anything reads its tables again: when a connection
//   on the folder connects, and when any table of the folder is opened (through a connection,
//   by alias or by path). Each table then is as it was before the transaction or as after its
//   commit. A journal still held by its program (a transaction open in a program that is
//   running) is left alone: its tables read as they are, as with any dirty read. The
//   recovery undoes a change only where the record still holds what the transaction wrote
//   (another program's later change stays; the last change, which may have been cut short,
//   is undone whatever the record holds), and a table it cannot roll back (write-protected,
//   held exclusively elsewhere) refuses to open with the reason until it can (details:
//   dbe/src/rollback.h).
// - Power failure: the journal file itself is synced when it is made, the entries and the
//   commit are not (a sync per transaction would cost more than the transaction); the system
//   writes the tables' and the journal's pages back in its own order, so a transaction open or
//   committed in the seconds before a power failure may come back partly done.
// - Closing a participating table that wrote in the open transaction rolls the transaction
//   back (its changes could not be undone once it let go of the file); closing one that only
//   read leaves the transaction alone. disconnect() and the destructor roll back an open
//   transaction and then close the connection's tables. A rollback that fails for a table
//   (a failing write) still ends the transaction; the journal keeps that table's part, and its
//   next open rolls it back.
// - A table cannot be emptied or packed by a participating table in an open transaction
//   (Error(TransactionActive)).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dbe {

class Table;

class Database {
  public:
    Database();
    // Registers the name at once; the alias may be given later.
    explicit Database(std::string name, std::string alias = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Set while disconnected. The name is unique in the process (Error(InvalidParam) for a
    // name another connection has); the alias is an alias of the engine configuration or an
    // absolute folder path.
    void setDatabaseName(std::string name);
    const std::string& databaseName() const;
    void setAliasName(std::string alias);
    const std::string& aliasName() const;

    // Resolves the alias (Error(UnknownDatabase) when it is not configured) and checks that
    // its folder exists (Error(DirNoAccess) otherwise).
    void connect();
    void disconnect();
    bool connected() const;
    // The alias's folder while connected.
    const std::string& folder() const;

    void startTransaction();
    // Error from the journal's write when the commit point cannot be written: the transaction
    // then stays open.
    void commit();
    void rollback();
    bool inTransaction() const;
    // Makes an open table that was not opened through the connection take part in the open
    // transaction until it ends: its changes from now on are rolled back with the others, and
    // after a crash. NoTransaction without an open transaction, TableNotOpen for a closed
    // table, InvalidParam for a table outside the connection's folder.
    void enlist(Table& table);

    // The open participating tables, in the order they were opened.
    std::vector<Table*> tables() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dbe

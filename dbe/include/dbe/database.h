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
// - Only Table objects opened with the connection's name as database name take part. Every
//   other Table, even on the same file, writes at once and is never rolled back.
// - Isolation is "dirty read": writes go straight to the table files, so every cursor of the
//   process (and other programs) sees uncommitted records at once. Commit makes them final
//   by forgetting how to undo them; it does not flush the files.
// - Rollback undoes the appends, edits and deletes of the participating tables in the reverse
//   order they were made, through the table's normal write path (so the index tags follow).
//   An appended record is taken out of the file while it is still the last one, so the record
//   count is restored; after a later append by someone else it is marked deleted instead.
//   An edit or delete gets its record's earlier bytes back, even when a table outside the
//   transaction changed the record since. The participating tables are then refreshed.
// - Closing a participating table that wrote in the open transaction rolls the transaction
//   back (its changes could not be undone once it let go of the file); closing one that only
//   read leaves the transaction alone. disconnect() and the destructor roll back an open
//   transaction and then close the connection's tables.
// - A table cannot be emptied by a participating table in an open transaction
//   (Error(TransactionActive)).
// - The undo information lives in memory only. When the program dies in the middle of a
//   transaction, the tables stay readable (each record was written as a complete append or
//   overwrite), and the records written so far survive: appended lines stay, edits and
//   deletes stay made. Nothing is rolled back at the next start.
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
    void commit();
    void rollback();
    bool inTransaction() const;

    // The open participating tables, in the order they were opened.
    std::vector<Table*> tables() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dbe

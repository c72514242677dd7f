// How Table objects reach the database connections of the process: a table whose database
// name is the name of a connection lives in the connection's folder and takes part in its
// transactions. Called by the table layer only.
#pragma once

#include <string>

namespace dbe {

class Table;
class SharedTable;

namespace detail {

// The folder of a table's database name: a connection's folder (connecting it when it is
// not connected), else whatever the engine configuration makes of the name.
std::string databaseFolder(const std::string& databaseName);

// At open, once the table holds its shared state: a table whose database name is a
// connection joins it.
void joinConnection(Table& table, SharedTable& shared);

// At close, while the table still holds its shared state: leaves its connection; when the
// table wrote in the open transaction, the transaction is rolled back first.
void leaveConnection(Table& table);

}  // namespace detail
}  // namespace dbe

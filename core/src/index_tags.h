// Reindexing of one table from the index list: every tag of the table's entry dropped
// together with its production index file, or created on the table as expression indexes.
// The tags are written through the engine's index operations on a closed table object.
#pragma once

#include <functional>
#include <string>

namespace dbe {
class Table;
}

namespace dk {

class IndexList;

// The engine's add-index and delete-index operations on a closed table object (the table's
// database an alias or folder, its table name set). Adding the first tag creates the
// production index file and sets the table's index flag.
void AddExpressionIndex(dbe::Table& table, const std::string& tag, const std::string& expression);
void DeleteIndexTag(dbe::Table& table, const std::string& tag);

using ProcessMessages = std::function<void()>;

// Deletes every tag of the table's entry in list order (processing messages before each),
// then the table's index file in the folder of its alias; whether that deletion succeeds is
// not examined. A table without an entry fails with the list's index error before anything
// changes; a tag the table lacks ends the operation with the engine's error. An index file
// the engine finds damaged goes as a whole, with the tags still in it: the table's index flag
// is cleared and the file deleted, as if it had been missing, so that CreateIndexes builds
// every tag anew.
void DropIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process = {});
// Creates every tag of the table's entry in list order (processing messages before each).
// A tag that exists already ends the operation with the engine's error.
void CreateIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process = {});

}  // namespace dk

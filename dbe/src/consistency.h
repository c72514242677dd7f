// Consistency check of a table and its production index: every tag is walked and compared with
// the keys computed from the records. Tags hold every record whose FOR condition holds (deleted
// records included, as dBase keeps them until a pack); a unique tag holds each key of those
// records exactly once, under any record that has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf_header.h"

namespace dbe {

class File;
namespace mdx {
class MdxFile;
}

struct IndexDifference {
    enum class Kind {
        IndexUnusable,  // the index file is missing, unreadable or its tags do not compile
        MissingEntry,   // a record (or, in a unique tag, a key) the tag does not hold
        ExtraEntry,     // an entry of a record that does not exist or does not belong in the tag
        WrongKey,       // an entry whose key differs from its record's key
        Duplicate,      // a record (unique tag: a key) held twice
        OutOfOrder,     // an entry that sorts before the one before it
    };
    Kind kind = Kind::IndexUnusable;
    std::string tag;     // empty for the index as a whole
    uint32_t recno = 0;  // 0 when no record is concerned
    std::string detail;
};

// Compares every tag of index with records 1..count of the table file. Stops after `limit`
// differences.
std::vector<IndexDifference> compareIndex(const File& dbf, const DbfHeader& header, uint32_t count,
                                          const mdx::MdxFile& index, size_t limit = 1000);

// The same for the table at dbfPath and its production index (read-only, no lock taken: for a
// table nobody changes meanwhile). A table without the production index flag has nothing to
// compare; a flag without a readable index is one IndexUnusable difference. Throws dbe::Error
// when the table file itself cannot be read.
std::vector<IndexDifference> checkTableConsistency(const std::string& dbfPath, size_t limit = 1000);

std::string describe(const IndexDifference& d);

}  // namespace dbe

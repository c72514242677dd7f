// Regenerating a production index from the records of its table: the tag definitions are read
// from the index file (header, tag table and tag headers only, so a file whose trees were left
// half-changed still gives them), every tag's key expression and FOR condition is compiled for
// the table's fields, and each tag is built by sorting. Used by pack, by the recovery after an
// interrupted writer and by the consistency check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbf_header.h"
#include "expr.h"
#include "mdx.h"

namespace dbe {

class File;

std::vector<expr::FieldInfo> fieldInfosOf(const std::vector<DbfField>& fields);

// The existing production index beside a table file (NAME.mdx in any letter case), or an
// empty string when there is none.
std::string productionIndexPath(const std::string& dbfPath);

struct IndexDefinition {
    std::string tableName;  // as the index file names its table
    std::vector<mdx::TagInfo> tags;
};
// Throws Error(IndexCorrupt) when even the header or the tag table cannot be read.
IndexDefinition readIndexDefinition(const std::string& mdxPath);

// The compiled keys of every tag of an index for one table.
class TagKeys {
  public:
    // Compiled for the fields of the table's header and the code page of its text: the one
    // given (that of an open table), else the one its language driver names. Throws
    // Error(InvalidIndexExpr) naming the tag when an expression does not compile.
    TagKeys(const std::vector<mdx::TagInfo>& tags, const DbfHeader& table,
            std::optional<CodePage> codePage = std::nullopt);

    size_t size() const { return tags_.size(); }
    // Whether the record belongs in tag i (its FOR condition holds; every record without one).
    bool qualifies(size_t i, const uint8_t* record) const;
    // The key of the record in tag i, exactly the tag's key length.
    void key(size_t i, const uint8_t* record, std::string& out) const;
    // Adds the entries of one record (as record recno) to out[i] of every tag it belongs in.
    void collect(const uint8_t* record, uint32_t recno,
                 std::vector<std::vector<mdx::Entry>>& out) const;

  private:
    struct Tag {
        expr::KeyExpr key;
        expr::Condition cond;
        bool hasCond = false;
        size_t keyLength = 0;
    };
    std::vector<Tag> tags_;
    mutable std::string scratch_;
};

// Reads records 1..count of an open table file: a pointer to each record in turn.
class RecordReader {
  public:
    RecordReader(const File& file, const DbfHeader& header) : file_(file), header_(header) {}
    const uint8_t* record(uint32_t recno);  // nullptr beyond the end of the file

  private:
    const File& file_;
    const DbfHeader& header_;
    std::vector<uint8_t> copy_;
};

// The entries of every tag (out[i] for tag i) from records 1..count of dbf.
std::vector<std::vector<mdx::Entry>> collectEntries(const TagKeys& keys, const File& dbf,
                                                    const DbfHeader& header, uint32_t count);

// Writes a complete index file at path (replacing any file there) with the tags of def, built
// from records 1..count of dbf, and syncs it.
void buildIndexFile(const std::string& path, const IndexDefinition& def, const TagKeys& keys,
                    const File& dbf, const DbfHeader& header, uint32_t count);

// Replaces the production index of the table at dbfPath with one regenerated from records
// 1..count of dbf (written beside as NAME.mdx.tmp, synced, renamed over). Nothing happens when
// the header has no production index flag or the index file is missing.
void regenerateProductionIndex(const std::string& dbfPath, const File& dbf, const DbfHeader& header,
                               uint32_t count);

}  // namespace dbe

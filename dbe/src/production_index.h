// The production index (.mdx) of one open table: the tags with their key expressions and FOR
// conditions compiled for the table's fields, kept right on every record change.
//
// A tag whose expression (or FOR condition) this engine cannot compile stays in the file
// untouched: the table opens and every other tag works, but selecting that tag fails with
// InvalidIndexExpr, and so does any change of a record (the change is refused before anything
// is written), because the tag could not be kept right. Emptying the table is allowed: an
// empty tag is right whatever its expression.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf_header.h"
#include "expr.h"
#include "mdx.h"
#include "shared_table.h"

namespace dbe {

class ProductionIndex final : public RecordObserver {
  public:
    struct Tag {
        expr::KeyExpr key;
        expr::Condition condition;
        std::string error;  // why the tag cannot be used; empty when it can
        bool usable() const { return error.empty(); }
    };

    // The production index file of a table: <table>.mdx in any letter case, the extension's
    // case following the table's. Empty when none exists.
    static std::string findFile(const std::string& dbfPath);
    static std::string newFilePath(const std::string& dbfPath);

    // The keys are compiled for the fields of the table's header and the code page of its
    // text (SharedTable::codePage()). checkTrees false: for deleting tags only (MdxFile::open).
    static std::unique_ptr<ProductionIndex> open(const std::string& mdxPath, const DbfHeader& table,
                                                 CodePage codePage, bool writable,
                                                 bool checkTrees = true);
    // A new file without tags, replacing any file of that name.
    static std::unique_ptr<ProductionIndex> create(const std::string& mdxPath,
                                                   const std::string& tableName,
                                                   const DbfHeader& table, CodePage codePage);

    mdx::MdxFile& file() { return *file_; }
    const mdx::MdxFile& file() const { return *file_; }
    const std::string& path() const { return file_->path(); }
    size_t tagCount() const { return tags_.size(); }
    const Tag& tag(size_t i) const { return tags_.at(i); }
    const std::string& tagName(size_t i) const { return file_->tag(i).name; }
    int findTag(std::string_view name) const { return file_->findTag(name); }
    // Throws InvalidIndexExpr naming the tag when it cannot be used.
    void requireUsable(size_t i) const;
    // The entries of every tag, as the open counted them, against the table's records: a tag
    // without a FOR condition holds one entry per record (deleted ones keep theirs), a unique
    // one or one with a FOR condition at most that many. A tree that lost whole branches is
    // otherwise well formed and would read without a sign: IndexCorrupt naming the table and
    // the tag.
    void checkEntryCounts(const std::string& tablePath, uint32_t records) const;

    // Builds a new tag in bulk from every record of the table (deleted ones included, unless
    // the FOR condition leaves them out). IndexExists, InvalidIndexExpr, InvalidParam.
    void addTag(const SharedTable& table, const std::string& name, const std::string& expression,
                const std::string& forExpression = {});
    void deleteTag(const std::string& name);
    // Whether the field (by its index in the table's fields) is the whole key of a tag.
    bool isSingleFieldKey(const std::vector<DbfField>& fields, size_t field) const;

    void recordChanging(SharedTable& table, uint32_t recno, const uint8_t* before,
                        const uint8_t* after) override;
    void tableEmptying(SharedTable& table) override;

  private:
    ProductionIndex(std::unique_ptr<mdx::MdxFile> file, const DbfHeader& table, CodePage codePage);
    Tag compileTag(const mdx::TagInfo& info) const;

    std::unique_ptr<mdx::MdxFile> file_;
    std::vector<expr::FieldInfo> fields_;
    CodePage codePage_;
    std::vector<Tag> tags_;
    // Scratch of recordChanging (one table is changed by one thread).
    std::vector<std::string> oldKeys_, newKeys_;
};

std::vector<expr::FieldInfo> fieldInfos(const std::vector<DbfField>& fields);

}  // namespace dbe

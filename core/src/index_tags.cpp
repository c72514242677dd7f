#include "index_tags.h"

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "dk_proc_table.h"
#include "index_list.h"

namespace dk {
namespace {

[[noreturn]] void noIndexWriting(const dbe::Table& table, const std::string& tag) {
    throw dbe::Error(dbe::code::NotSupported,
                     {"Table: " + TableFilePath(table), "Index: " + tag,
                      "this engine version writes no index tags"});
}

}  // namespace

// The engine's table objects do not yet carry production indexes; these two are where its
// add-index and delete-index operations are called once it has them.
void AddExpressionIndex(dbe::Table& table, const std::string& tag, const std::string&) {
    noIndexWriting(table, tag);
}

void DeleteIndexTag(dbe::Table& table, const std::string& tag) { noIndexWriting(table, tag); }

bool EngineWritesIndexTags() { return false; }

void DropIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process) {
    const IndexDef entry = list.EntryOf(table.tableName());
    for (const TagDef& tag : entry.tags) {
        if (process) process();
        DeleteIndexTag(table, tag.name);
    }
    const std::string dbf = TableFilePath(table);
    (void)dbe::removeFileQuietly(
        dbe::joinPath(dbe::folderOf(dbf), IndexFileName(dbe::fileNameOf(table.tableName()))));
}

void CreateIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process) {
    const IndexDef entry = list.EntryOf(table.tableName());
    for (const TagDef& tag : entry.tags) {
        if (process) process();
        AddExpressionIndex(table, tag.name, tag.expression);
    }
}

}  // namespace dk

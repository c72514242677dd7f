/*
 * Drops or creates all index tags of one table as its index-list entry lists them, through thin
 * wrappers over the engine's add and delete operations. Both routines look the entry up by the
 * table's name, so that name must be set before either is called.
 */
#include "index_tags.h"

#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "index_list.h"
#include "table_procedures.h"

namespace dk {

void AddExpressionIndex(dbe::Table& table, const std::string& tag, const std::string& expression) {
    table.addIndex(tag, expression);
}

void DeleteIndexTag(dbe::Table& table, const std::string& tag) { table.deleteIndex(tag); }

void DropIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process) {
    const IndexDef entry = list.EntryOf(table.tableName());
    for (const TagDef& tag : entry.tags) {
        if (process) process();
        try {
            DeleteIndexTag(table, tag.name);
        } catch (const dbe::Error& e) {
            if (e.code() != dbe::code::IndexCorrupt) throw;
            // The flag first: the table opens without the file from then on.
            ClearMdxFlag(table);
            // No further deletes are tried once the flag is cleared, because the whole index file
            // is removed below.
            break;
        }
    }
    // The index file name is joined to the folder of the table's own file, so it is sought beside
    // the table.
    const std::string dbf = TableFilePath(table);
    (void)dbe::removeFileQuietly(
        dbe::joinPath(dbe::folderOf(dbf), IndexFileName(dbe::fileNameOf(table.tableName()))));
}

void CreateIndexes(dbe::Table& table, const IndexList& list, const ProcessMessages& process) {
    const IndexDef entry = list.EntryOf(table.tableName());
    // Index definitions the table object still carries are cleared, so only the entry's tags are
    // added.
    table.clearIndexDefs();
    for (const TagDef& tag : entry.tags) {
        if (process) process();
        AddExpressionIndex(table, tag.name, tag.expression);
    }
}

}  // namespace dk

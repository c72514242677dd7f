// The startup integrity check of gorn32 (unit Gr_Opn): every table of the table dictionary
// has its file in the folder of its alias (a missing one is created empty from its entry),
// every table of the index list has a non-empty production index file (an empty one is
// deleted where it can be, a missing one rebuilt with all the table's tags, and so is one
// the engine refuses as damaged when it opens the table), and UPI32 of DK_B holds its
// settings record. Existing tables are never compared with the dictionary or
// changed, but for the cleared index flag, the rebuilt index file and the record of an empty
// UPI32.
//
// Errors of the engine or the file system end the check where they happen and pass to the
// caller, with two exceptions, which the check passes over: it finishes the other entries and
// the settings record, then raises their error. A table that only the index list names
// (KD32_, KDO32_, KDS32_, KV32_) whose file is missing: one dbe::Error NoSuchTable naming the
// missing tables. An index file to be replaced (empty, or damaged) that can be neither
// deleted nor written, as a write-protected one: its table is left as it is, flag included,
// and the error of writing that file is raised (of the first such file, when no table is
// missing).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/error.h"
#include "dbe/table.h"
#include "start_check_host.h"
#include "table_dictionary.h"

namespace dk {

class IndexList;
class TdmGORN;

class StartChecker {
  public:
    // extension: of the index files, without its point ("mdx").
    StartChecker(dk::StartCheckHost& host, std::string_view extension);

    // The whole check, from the first wait to the last. The splash window, its first round of
    // the message loop and the cursor are the caller's.
    void Run();

    // Pass 1 over the dictionary and pass 2 over the index list (both must be built). Returns
    // the error the check raises at its end for the entries it passed over (see above).
    std::optional<dbe::Error> CheckTablesAndIndexes(const IndexList& list);
    // Creates the table from the count field lines of the dictionary starting at firstLine;
    // numeric fields get the dictionary's width and decimals.
    void CreateTableFromDef(const std::string& alias, const std::string& file, size_t firstLine,
                            int count);
    // Adds the count tags whose lines start at firstLine of the index list.
    void CreateTableIndexes(const std::string& alias, const std::string& file,
                            const IndexList& list, int firstLine, int count);
    // Appends the default record to the alias's UPI32 when it holds none.
    void FillUpiDefaults(const std::string& alias);

    TableDictionary& dictionary() { return dictionary_; }
    const std::string& indexExt() const { return indexExt_; }

  private:
    void message(const std::string& cp1251Text);
    // Whether the engine refuses the table's index file as damaged when it opens the table,
    // which checks the structure of every tag. A table that does not use its index file, or
    // that does not open for another reason, keeps the file as it is.
    bool IndexFileDamaged(const std::string& alias, const std::string& file);

    dk::StartCheckHost& host_;
    std::string indexExt_;
    TableDictionary dictionary_;
    dbe::Table tbProgOpen_;
};

// StartChecker(host, extension).Run().
void StartCheck(dk::StartCheckHost& host, std::string_view extension = "mdx");

// The check as gorn32 runs it at start: StartCheck, then those of the data module's four
// reference tables that are still closed are opened, silently (on the first start of an
// installation they could not be opened before the check created them). The tables are
// opened after a failed check too; its error passes on.
void ProgramStartCheck(dk::StartCheckHost& host, TdmGORN& dm);

// The settings record of an empty UPI32: field name and value as text the field accepts.
struct UpiDefault {
    const char* field;
    const char* value;
};
const std::vector<UpiDefault>& UpiDefaults();

}  // namespace dk

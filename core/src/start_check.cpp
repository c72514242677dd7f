/*
 * Performs the startup check with a StartChecker that owns a single table object, tbProgOpen_.
 * Each step closes that object and retargets it to an alias and a table name before using it. Run
 * builds the table dictionary. Pass 1 then creates missing tables, and pass 2 rebuilds missing,
 * empty or damaged index files. Tables created in pass 1 are marked in the dictionary, so pass 2
 * does not clear their index flag. The error gathered by the passes is held back until the
 * settings record of UPI32 has been handled.
 */
#include "start_check.h"

#include <optional>

#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "engine_fields.h"
#include "index_list.h"
#include "index_tags.h"
#include "table_procedures.h"

namespace dk {
namespace {

// The pause in milliseconds before the first message and after the last one is cleared.
constexpr int kWaitMs = 1000;

const std::string& checkText() {
    static const std::string text = dbe::cp1251::fromUtf8("Проверка целостности данных");
    return text;
}

bool contains(std::string_view line, char c) { return line.find(c) != std::string_view::npos; }

// The error that writing the existing file meets, if any (a write-protected file's).
std::optional<dbe::Error> writeError(const std::string& path) {
    // Only whether the read-write open throws matters; its result is discarded.
    try {
        (void)dbe::fileSystem().open(dbe::resolveCaseInsensitive(path), dbe::OpenMode::ReadWrite);
    } catch (const dbe::Error& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

// Values are text that FillUpiDefaults sets through setAsString; for example, CALC gets twelve
// zero characters.
const std::vector<UpiDefault>& UpiDefaults() {
    static const std::vector<UpiDefault> values = {
        {"KOLSTR", "60"},     {"OTSTUP", "15"},      {"BEGINNMB", "1"},     {"NMBPOS", "45"},
        {"GODSVED", "1999"},  {"COUNTRYREZ", "643"}, {"NOMOUT", "0"},       {"REPETE", "T"},
        {"ERROR", "T"},       {"EXCEL", "0"},        {"EXCFILE", "0"},      {"CALC", "000000000000"},
        {"EDIT4INSTR", "0"},
    };
    return values;
}

StartChecker::StartChecker(dk::StartCheckHost& host, std::string_view extension)
    : host_(host), indexExt_(std::string(".").append(extension.substr(0, 3))) {}

void StartChecker::message(const std::string& text) {
    host_.setMessage(text);
    host_.processMessages();
}

void StartChecker::Run() {
    // The dictionary is cleared at both ends, so each Run starts from an empty one and none is
    // kept afterwards.
    dictionary_.clear();
    IndexListUse list;
    host_.delay(kWaitMs);
    message(checkText());
    BuildTableDictionary(dictionary_);
    // The error is held rather than thrown, so the settings record is still filled.
    const std::optional<dbe::Error> failed = CheckTablesAndIndexes(list.list());
    FillUpiDefaults("DK_B");
    // A new dbe::Error is built from the held one's code, context and text.
    if (failed) throw dbe::Error(failed->code(), failed->context(), failed->what());
    message(std::string());
    host_.delay(kWaitMs);
    dictionary_.clear();
}

std::optional<dbe::Error> StartChecker::CheckTablesAndIndexes(const IndexList& list) {
    // Pass 1: the tables of the dictionary.
    for (size_t i = 0; i < dictionary_.size(); ++i) {
        const std::string& line = dictionary_.line(i);
        // Field lines are passed over; only a header line starts a table.
        if (!IsHeaderLine(line)) continue;
        message(checkText() + " (" + HeaderCaption(line) + ")");
        const std::string alias = HeaderAlias(line), file = HeaderFile(line);
        // An existing table is left alone, and its field lines are then passed over one by one by
        // the header test.
        if (dbe::fileExists(JoinPath(GetAliasPath(alias), file))) continue;
        const int count = HeaderCount(line);
        // Marked so that pass 2 does not clear the index flag of the table just created.
        dictionary_.MarkCreatedNow(i);
        CreateTableFromDef(alias, file, i + 1, count);
        // Jumps past the field lines. For example, a header at 10 with 5 fields has its fields at
        // 11 to 15; i becomes 15 and ++i lands on 16.
        i += static_cast<size_t>(count);
    }
    // Pass 2: the index files of the index list.
    std::vector<std::string> missing;
    std::optional<dbe::Error> unreplaceable;
    for (int i = 0; i < list.size(); ++i) {
        const std::string& line = list.line(i);
        // Only header lines hold a point, so the tag lines are passed over.
        if (!contains(line, '.')) continue;
        const std::string alias = IndexLineAlias(line), file = IndexLineFile(line);
        const std::string folder = GetAliasPath(alias);
        const std::string mdx = JoinPath(folder, IndexFileName(file, indexExt_));
        // An empty index file that cannot be deleted stays, and is judged like any other.
        if (FileSizeOf(mdx) == 0) (void)dbe::removeFileQuietly(mdx);
        // A damaged one is rebuilt like a missing one (the new file replaces it).
        const bool stayed = dbe::fileExists(mdx);
        // An intact file keeps its table as it is, and the table's tag lines are then skipped one
        // by one by the point test.
        if (stayed && !IndexFileDamaged(alias, file)) continue;
        const int count = IndexLineCount(line);
        if (stayed) {
            // One that can be neither deleted nor written cannot be replaced: its table is left
            // as it is (its flag too, or it would lose the index file it still names).
            if (std::optional<dbe::Error> e = writeError(mdx)) {
                // Only the first such error is kept; later ones are passed over silently.
                if (!unreplaceable) unreplaceable = e;
                i += count;
                continue;
            }
        }
        const std::string dbf = JoinPath(folder, file);
        if (!FindTableDef(file) && !dbe::fileExists(dbf)) {
            // Only the index list knows this table, so nothing here can create it.
            missing.push_back(dbf);
            i += count;
            continue;
        }
        // For a table that already existed, the flag is cleared so the table opens without the old
        // index file before its tags rebuild one.
        if (!dictionary_.WasCreatedNow(alias, file)) {
            tbProgOpen_.close();
            tbProgOpen_.setDatabaseName(alias);
            tbProgOpen_.setTableName(file);
            ClearMdxFlag(tbProgOpen_);
        }
        // The tag lines follow the header, so they start at i + 1.
        CreateTableIndexes(alias, file, list, i + 1, count);
        i += count;
    }
    // A missing table outranks a write error; with none missing, the write error (if any) is the
    // result.
    if (missing.empty()) return unreplaceable;
    std::string names;
    // The paths are joined with a comma and a blank, for example "a.dbf, b.dbf".
    for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
    return dbe::Error(dbe::code::NoSuchTable,
                      {"Table: " + names, "without these tables their index files cannot be built"});
}

bool StartChecker::IndexFileDamaged(const std::string& alias, const std::string& file) {
    tbProgOpen_.close();
    tbProgOpen_.setDatabaseName(alias);
    tbProgOpen_.setTableName(file);
    // Opened read-only for the probe only; the flag is reset below because later steps share the
    // object.
    tbProgOpen_.setReadOnly(true);
    bool damaged = false;
    try {
        tbProgOpen_.open();
    } catch (const dbe::Error& e) {
        // Only IndexCorrupt counts. Any other open failure leaves damaged false, so the file is
        // kept.
        damaged = e.code() == dbe::code::IndexCorrupt;
    }
    // Closed in every case, so the next step finds the object closed.
    tbProgOpen_.close();
    tbProgOpen_.setReadOnly(false);
    return damaged;
}

void StartChecker::CreateTableFromDef(const std::string& alias, const std::string& file,
                                      size_t firstLine, int count) {
    tbProgOpen_.close();
    tbProgOpen_.setDatabaseName(alias);
    tbProgOpen_.setTableName(file);
    // Field definitions left from an earlier table are cleared before the new ones are built.
    tbProgOpen_.clearFields();
    std::vector<dbe::FieldDef> defs;
    for (int k = 0; k < count; ++k) defs.push_back(EngineFieldDef(ParseFieldLine(dictionary_.line(firstLine + k))));
    tbProgOpen_.createTable(defs);
}

void StartChecker::CreateTableIndexes(const std::string& alias, const std::string& file,
                                      const IndexList& list, int firstLine, int count) {
    tbProgOpen_.close();
    tbProgOpen_.setDatabaseName(alias);
    tbProgOpen_.setTableName(file);
    tbProgOpen_.clearIndexDefs();
    for (int k = 0; k < count; ++k) {
        const std::string& line = list.line(firstLine + k);
        // Names are cut to 15 characters and expressions to 60; for example, a 20-character name
        // keeps its first 15.
        AddExpressionIndex(tbProgOpen_, TagLineName(line).substr(0, 15), TagLineExpression(line).substr(0, 60));
    }
}

void StartChecker::FillUpiDefaults(const std::string& alias) {
    tbProgOpen_.close();
    tbProgOpen_.setDatabaseName(alias);
    tbProgOpen_.setTableName("UPI32");
    // Fields are cleared so the table opens with its own fields, not those left by
    // CreateTableFromDef.
    tbProgOpen_.clearFields();
    tbProgOpen_.open();
    try {
        // Only an empty table gets the record, so an existing settings record is never
        // overwritten.
        if (tbProgOpen_.isEmpty()) {
            tbProgOpen_.append();
            for (const UpiDefault& d : UpiDefaults()) tbProgOpen_.field(d.field).setAsString(d.value);
            tbProgOpen_.post();
        }
    } catch (...) {
        // The table is closed on failure too, and then the error goes on.
        tbProgOpen_.close();
        throw;
    }
    tbProgOpen_.close();
}

void StartCheck(dk::StartCheckHost& host, std::string_view extension) { StartChecker(host, extension).Run(); }

void ProgramStartCheck(dk::StartCheckHost& host, TdmGORN& dm) {
    try {
        StartCheck(host, "mdx");
    } catch (...) {
        // Reference tables are opened on both paths, so those the check created are opened even
        // when it fails.
        dm.OpenClosedReferenceTables();
        throw;
    }
    dm.OpenClosedReferenceTables();
}

}  // namespace dk

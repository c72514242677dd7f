#include "statement_inclusion.h"

#include "data_module.h"
#include "dbe/table.h"
#include "duplicate_marks.h"
#include "duplicate_walk.h"
#include "field_copies.h"
#include "numbering.h"
#include "source_lines.h"
#include "table_keys.h"
#include "text_procedures.h"

namespace dkimp {
namespace {

// The statement fields a carried-out row writes, in this order. ID and IDDOK come from the
// numbering; SUMRASH, VICHSUM and OSNNOTPAY are not written.
constexpr CopiedField kFields[] = {
    {"NOM", CopyAs::Number},        {"FIO", CopyAs::Text},          {"MES", CopyAs::Text},
    {"JOBSTATUS", CopyAs::Text},    {"SGDSUM", CopyAs::Number},     {"KOEFSUM", CopyAs::Number},
    {"KOEFOBL", CopyAs::Number},    {"KOEFUD", CopyAs::Number},     {"OBLAGSUM", CopyAs::Number},
    {"UDSUM", CopyAs::Number},      {"DSVED", CopyAs::Date},        {"DATAVID", CopyAs::Date},
    {"NOSIT", CopyAs::Text},        {"ERROR", CopyAs::Text},        {"SOVDOH1", CopyAs::Number},
    {"SOVDOH2", CopyAs::Number},    {"SOVDOH3", CopyAs::Number},    {"SOVDOH4", CopyAs::Number},
    {"SOVDOH5", CopyAs::Number},    {"SOVDOH6", CopyAs::Number},    {"SOVDOH7", CopyAs::Number},
    {"SOVDOH8", CopyAs::Number},    {"SOVDOH9", CopyAs::Number},    {"SOVDOH10", CopyAs::Number},
    {"SOVDOH11", CopyAs::Number},   {"SOVDOH12", CopyAs::Number},   {"ISCHDOHSUM", CopyAs::Number},
    {"ISCHKOESUM", CopyAs::Number}, {"TOTSUMMAT", CopyAs::Number},  {"OBLSUMMAT", CopyAs::Number},
    {"ISCHSUMMAT", CopyAs::Number}, {"UDSUMMAT", CopyAs::Number},   {"SUMNALINSP", CopyAs::Number},
    {"ISDOHSUMR", CopyAs::Number},  {"UDSUMR", CopyAs::Number},     {"ISKOESUMR", CopyAs::Number},
    {"KOEFUDR", CopyAs::Number},    {"ISSUMMATR", CopyAs::Number},  {"UDSUMMATR", CopyAs::Number},
    {"SUMNALGNIR", CopyAs::Number}, {"SUMVOZVR", CopyAs::Number},   {"SUMVOZVRR", CopyAs::Number},
    {"REESTRNMB", CopyAs::Number},  {"TSVED", CopyAs::Text},
};
static_assert(std::size(kFields) == 44);

// Deletes the lines of a statement key from a line table whose tag begins with ID.
void deleteLines(dbe::Table& lines, const std::string& id) {
    dk::SetTableRange(lines, {{"ID", id, id}});
    try {
        while (!lines.isEmpty()) lines.deleteRecord();
    } catch (...) {
        lines.cancelRange();
        throw;
    }
    lines.cancelRange();
}

}  // namespace

StatementInclusion::StatementInclusion(RunHost& host, dk::TdmGORN& dm, dbe::Table& duplicates, uint8_t kind)
    : host_(host), dm_(dm), duplicates_(duplicates), kind_(kind == 2 ? 2 : 3), lines_(std::make_unique<SourceLines>()) {}

StatementInclusion::~StatementInclusion() = default;

void StatementInclusion::Run() {
    copies_ = FieldCopies(duplicates_, dm_.tbSved, kFields);
    rowNom_ = &duplicates_.field("NOM");
    rowSource_ = &duplicates_.field(kind_ == 2 ? "NOMDOS" : "IDWIN_I");
    rowIdDokI_ = &duplicates_.field("IDDOK_I");
    written_.clear();
    lines_->Load(kind_, dm_.tbDosDoxod, dm_.tbDosVicet, dm_.tbDosNewHome);
    WalkDuplicateRows(host_, duplicates_, [this] { return carryOut(); });
}

bool StatementInclusion::carryOut() {
    const std::string mark = duplicates_.field("INCL").asString();
    if (dk::IsBlank(mark)) return false;
    const Mark m = MarkOf(mark);
    if (m == Mark::None) return false;
    const std::string lines = linesKey();
    // The imported statement under its person: DOS data tell it by NOMDOS and IDDOK_I.
    const std::pair written{rowNom_->asFloat(), kind_ == 2 ? lines + '|' + rowIdDokI_->asString() : lines};
    if (written_.contains(written)) return true;  // the statement is in the database already
    dbe::Table& statements = dm_.tbSved;
    dbe::Database& db = dm_.dbGorn;
    // From the edit or append on, an error cancels the statement and rolls back its lines.
    try {
        if (m == Mark::Replace) {
            bool skip = false;
            prepareReplace(skip);
            if (skip) return false;
        } else {
            prepareAdd();
        }
        copies_.copy();
        db.startTransaction();
        // The statement takes part as well: after an error or a crash it stands with its old
        // lines or with all of its new ones, never with a mixture.
        db.enlist(statements);
        if (m == Mark::Replace) replaceLines();
        LineTables to{dm_.tbDoxod, dm_.tbVicet, dm_.tbNewHome};
        lines_->WriteLines(lines, statements.field("ID").asString(), to);
        statements.post();
        db.commit();
    } catch (...) {
        if (db.inTransaction()) db.rollback();
        if (statements.state() != dbe::TableState::Browse) statements.cancel();
        throw;
    }
    written_.insert(written);
    return true;
}

void StatementInclusion::prepareReplace(bool& skip) {
    dbe::Table& statements = dm_.tbSved;
    const std::string iddok = duplicates_.field("IDDOK").asString();
    const std::string wished = duplicates_.field("IDDOK_I").asString();
    skip = !statements.findKey({iddok});
    if (skip) return;
    std::string number = statements.field("IDDOK").asString();
    if (number != wished) {
        // the wished number when it is free, else the next free one after the greatest
        number = NewIdDok(statements, wished);
        if (!statements.findKey({iddok})) {  // the search for the number moved away from it
            skip = true;
            return;
        }
    }
    statements.edit();
    statements.field("IDDOK").setAsString(number);
}

void StatementInclusion::prepareAdd() {
    dbe::Table& statements = dm_.tbSved;
    const std::string number = NewIdDok(statements, duplicates_.field("IDDOK_I").asString());
    const std::string key = NewSvedId(statements);
    statements.append();
    statements.field("ID").setAsString(key);
    statements.field("IDDOK").setAsString(number);
}

void StatementInclusion::replaceLines() {
    // every old line of the statement's key, whatever its code
    const std::string id = dm_.tbSved.field("ID").asString();
    deleteLines(dm_.tbDoxod, id);
    deleteLines(dm_.tbVicet, id);
    deleteLines(dm_.tbNewHome, id);
}

std::string StatementInclusion::linesKey() const {
    if (kind_ == 2) return DosLineKey(rowSource_->asInteger());
    return WinLineKey(rowSource_->asString());
}

}  // namespace dkimp

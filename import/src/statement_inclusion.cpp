#include "statement_inclusion.h"

#include <optional>

#include "data_module.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "duplicate_marks.h"
#include "duplicate_walk.h"
#include "field_copies.h"
#include "index_switch.h"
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

// The fields of a cursor on the rows that the run reads besides the copied ones, found once.
struct StatementInclusion::RowFields {
    RowFields(dbe::Table& t, uint8_t importKind)
        : kind(importKind), nom(&t.field("NOM")), source(&t.field(kind == 2 ? "NOMDOS" : "IDWIN_I")),
          idDok(&t.field("IDDOK")), idDokI(&t.field("IDDOK_I")), incl(&t.field("INCL")), fio(&t.field("FIO")),
          key(&t.field("ID")) {}
    // The source lines of the row's imported statement.
    std::string linesKey() const {
        return kind == 2 ? DosLineKey(source->asInteger()) : WinLineKey(source->asString());
    }
    Pairing pairing() const {
        return {nom->asFloat(), kind == 2 ? linesKey() + '|' + idDokI->asString() : linesKey()};
    }
    Mark mark() const { return MarkOf(incl->asString()); }

    uint8_t kind;
    dbe::Field *nom, *source, *idDok, *idDokI, *incl, *fio;
    dbe::Field* key;  // ID: blank, or the key of the statement the row is being carried out to
};

StatementInclusion::StatementInclusion(RunHost& host, dk::TdmGORN& dm, dbe::Table& duplicates, uint8_t kind)
    : host_(host), dm_(dm), duplicates_(duplicates), kind_(kind == 2 ? 2 : 3), lines_(std::make_unique<SourceLines>()) {}

StatementInclusion::~StatementInclusion() = default;

void StatementInclusion::Run() {
    copies_ = FieldCopies(duplicates_, dm_.tbSved, kFields);
    row_ = std::make_unique<RowFields>(duplicates_, kind_);
    siblings_ = std::make_unique<dbe::Table>();
    siblings_->setDatabaseName(duplicates_.databaseName());
    siblings_->setTableName(duplicates_.tableName());
    siblings_->setNoDriverCodePage(duplicates_.noDriverCodePage());
    siblings_->setIndexName("FIOX");
    siblings_->open();
    sibling_ = std::make_unique<RowFields>(*siblings_, kind_);
    lines_->Load(kind_, dm_.tbDosDoxod, dm_.tbDosVicet, dm_.tbDosNewHome);
    settleLeftRows();
    WalkDuplicateRows(host_, duplicates_, [this] { return carryOut(); });
    sibling_.reset();
    siblings_.reset();
}

bool StatementInclusion::carryOut() {
    const std::string mark = row_->incl->asString();
    if (dk::IsBlank(mark)) return false;
    const Mark m = MarkOf(mark);
    if (m == Mark::None) return false;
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
        // The row names the statement it is carried out to before anything of it is written:
        // a run after a program killed from here on tells whether it was (settleLeftRows).
        duplicates_.edit();
        row_->key->setAsString(statements.field("ID").asString());
        duplicates_.post();
        copies_.copy();
        db.startTransaction();
        // The statement takes part as well: after an error or a crash it stands with its old
        // lines or with all of its new ones, never with a mixture.
        db.enlist(statements);
        if (m == Mark::Replace) replaceLines();
        LineTables to{dm_.tbDoxod, dm_.tbVicet, dm_.tbNewHome};
        lines_->WriteLines(row_->linesKey(), statements.field("ID").asString(), to);
        statements.post();
        db.commit();
    } catch (...) {
        if (db.inTransaction()) db.rollback();
        if (statements.state() != dbe::TableState::Browse) statements.cancel();
        if (duplicates_.state() != dbe::TableState::Browse) duplicates_.cancel();
        throw;
    }
    // The imported statement is in the database for the person: its other marked rows go
    // before the row itself, which the walk deletes.
    deleteMarkedSiblings(row_->pairing(), row_->fio->asString(), duplicates_.recNo());
    return true;
}

// Rows with a key were being carried out when their program ended.
void StatementInclusion::settleLeftRows() {
    dbe::Table scan;
    scan.setDatabaseName(duplicates_.databaseName());
    scan.setTableName(duplicates_.tableName());
    scan.setNoDriverCodePage(duplicates_.noDriverCodePage());
    scan.open();
    const RowFields row(scan, kind_);
    std::optional<FieldCopies> copies;
    for (scan.first(); !scan.eof() && !scan.isEmpty();) {
        if (dk::IsBlank(row.key->asString())) {
            scan.next();
            continue;
        }
        if (!copies) copies.emplace(scan, dm_.tbSved, kFields);
        if (carriedOut(row, *copies)) {
            deleteMarkedSiblings(row.pairing(), row.fio->asString(), scan.recNo());
            scan.deleteRecord();  // on the next row, or back on one already looked at
        } else {
            scan.edit();
            row.key->clear();
            scan.post();
            scan.next();
        }
    }
}

bool StatementInclusion::carriedOut(const RowFields& row, const FieldCopies& copies) {
    dbe::Table& statements = dm_.tbSved;
    std::string number;
    {
        IndexSwitch onKeys(statements, "IDX");
        if (!statements.findKey({row.key->asString()}) || !copies.matches()) return false;
        number = statements.field("IDDOK").asString();
    }
    const std::string own = row.idDok->asString();
    if (number != own) return true;
    // Under the row's own number, which a replacement keeps when it is the imported one (else
    // it moves it): done or not, doing it again writes the same.
    return own == row.idDokI->asString() && row.mark() != Mark::Replace;
}

void StatementInclusion::deleteMarkedSiblings(const Pairing& pairing, const std::string& fio, uint32_t except) {
    dbe::Table& rows = *siblings_;
    const std::string key = dbe::cp1251::upper(fio);
    rows.setRange({key}, {key});
    try {
        while (!rows.eof() && !rows.isEmpty()) {
            if (rows.recNo() != except && sibling_->mark() != Mark::None && sibling_->pairing() == pairing)
                rows.deleteRecord();
            else
                rows.next();
        }
    } catch (...) {
        rows.cancelRange();
        throw;
    }
    rows.cancelRange();
}

void StatementInclusion::prepareReplace(bool& skip) {
    dbe::Table& statements = dm_.tbSved;
    const std::string iddok = row_->idDok->asString();
    const std::string wished = row_->idDokI->asString();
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
    const std::string number = NewIdDok(statements, row_->idDokI->asString());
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

}  // namespace dkimp

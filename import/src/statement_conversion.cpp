/*
 * Converts the source's current income statement into a row of a destination table. The
 * constructor picks the source fields that are read separately for the kind: DOS for kind 2, Win
 * 3.2 otherwise. It also probes every mapped source field so that a missing one fails at once.
 * plan caches, per destination table, the field pointers and copy steps built from
 * kStatementFields. CopySvedRecord appends the row and writes it through writeStatement. With an
 * empty statId it fills the duplicate-only fields and posts. Otherwise it writes the row's lines
 * and posts the row inside one transaction, rolling back and cancelling on error.
 */
#include "statement_conversion.h"

#include <vector>

#include "dbe/database.h"
#include "dbe/table.h"
#include "person_texts.h"
#include "numbering.h"
#include "text_procedures.h"

namespace dkimp {

namespace {

// The kind picks the setter that writeStatement uses and the empty value for a source marked "=".
enum class Kind { Text, Number, Integer, Logical, Date };

// One field of the statement row: its source in DOS data and in Win 3.2 data. For DOS data
// "=0" writes 0, "=" an empty text, and nullptr writes nothing.
struct Mapping {
    const char* field;
    Kind kind;
    // Only OSNNOTPAY has a nullptr source, and only for DOS data, so that field is left unwritten
    // for DOS.
    const char* dos;
    const char* win;
};

// The row after NOM, IDDOK, ID and FIO, in the order it is written.
constexpr Mapping kStatementFields[] = {
    {"MES", Kind::Text, "Period", "MES"},
    {"JOBSTATUS", Kind::Text, "MESTO", "JOBSTATUS"},
    {"SGDSUM", Kind::Number, "SGDSum", "SGDSUM"},
    {"OBLAGSUM", Kind::Number, "SGDObl", "OBLAGSUM"},
    {"ISCHDOHSUM", Kind::Number, "SGDIs", "ISCHDOHSUM"},
    {"UDSUM", Kind::Number, "SGDUd", "UDSUM"},
    {"KOEFSUM", Kind::Number, "KOEFSUM", "KOEFSUM"},
    {"KOEFOBL", Kind::Number, "KOEFOBL", "KOEFOBL"},
    {"ISCHKOESUM", Kind::Number, "KOEFIs", "ISCHKOESUM"},
    {"KOEFUD", Kind::Number, "KOEFUD", "KOEFUD"},
    {"TOTSUMMAT", Kind::Number, "VigSum", "TOTSUMMAT"},
    {"OBLSUMMAT", Kind::Number, "VigObl", "OBLSUMMAT"},
    {"ISCHSUMMAT", Kind::Number, "VigIs", "ISCHSUMMAT"},
    {"UDSUMMAT", Kind::Number, "VigUd", "UDSUMMAT"},
    {"SUMNALINSP", Kind::Number, "SumGni", "SUMNALINSP"},
    {"ISDOHSUMR", Kind::Number, "=0", "ISDOHSUMR"},
    {"UDSUMR", Kind::Number, "=0", "UDSUMR"},
    {"ISKOESUMR", Kind::Number, "=0", "ISKOESUMR"},
    {"KOEFUDR", Kind::Number, "=0", "KOEFUDR"},
    {"ISSUMMATR", Kind::Number, "=0", "ISSUMMATR"},
    {"UDSUMMATR", Kind::Number, "=0", "UDSUMMATR"},
    {"SUMNALGNIR", Kind::Number, "=0", "SUMNALGNIR"},
    {"SUMVOZVR", Kind::Number, "=0", "SUMVOZVR"},
    {"SUMVOZVRR", Kind::Number, "=0", "SUMVOZVRR"},
    {"OSNNOTPAY", Kind::Logical, nullptr, "OSNNOTPAY"},
    {"DSVED", Kind::Date, "DSVED", "DSVED"},
    {"DATAVID", Kind::Date, "DATAVID", "DATAVID"},
    {"ERROR", Kind::Text, "OSH", "ERROR"},
    {"NOSIT", Kind::Text, "NOSIT", "NOSIT"},
    {"SOVDOH1", Kind::Number, "S1", "SOVDOH1"},
    {"SOVDOH2", Kind::Number, "S2", "SOVDOH2"},
    {"SOVDOH3", Kind::Number, "S3", "SOVDOH3"},
    {"SOVDOH4", Kind::Number, "S4", "SOVDOH4"},
    {"SOVDOH5", Kind::Number, "S5", "SOVDOH5"},
    {"SOVDOH6", Kind::Number, "S6", "SOVDOH6"},
    {"SOVDOH7", Kind::Number, "S7", "SOVDOH7"},
    {"SOVDOH8", Kind::Number, "S8", "SOVDOH8"},
    {"SOVDOH9", Kind::Number, "S9", "SOVDOH9"},
    {"SOVDOH10", Kind::Number, "S10", "SOVDOH10"},
    {"SOVDOH11", Kind::Number, "S11", "SOVDOH11"},
    {"SOVDOH12", Kind::Number, "S12", "SOVDOH12"},
    {"REESTRNMB", Kind::Integer, "=0", "REESTRNMB"},
    {"TSVED", Kind::Text, "=", "TSVED"},
};

struct Step {
    Kind kind;
    dbe::Field* to;
    dbe::Field* from;  // nullptr: 0 or an empty text
};

}  // namespace

struct StatementConversion::Plan {
    // Written apart from the steps: NOM and IDDOK from the caller, ID from statId, FIO composed in
    // writeStatement.
    dbe::Field *nom, *iddok, *id, *fio;
    std::vector<Step> steps;
    // Svb_32 only.
    dbe::Field *incl, *nomdos, *iddokI, *idwinI;
};

StatementConversion::StatementConversion(uint8_t kind, dbe::Table& source, SourceLines& lines, LineTables to,
                                         dbe::Database& connection)
    : kind_(kind), lines_(lines), to_(to), connection_(connection), source_(source) {
    // For DOS the FIO is built from FAM, NAME and OTC, and NomDok feeds IDDOK_I. For Win 3.2, fam_
    // points at the source FIO, which is copied as it stands. nom_ is set in both cases.
    if (kind_ == 2) {
        nom_ = &source.field("Nom");
        fam_ = &source.field("FAM");
        name_ = &source.field("NAME");
        otc_ = &source.field("OTC");
        nomDok_ = &source.field("NomDok");
    } else {
        nom_ = &source.field("NOM");
        iddok_ = &source.field("IDDOK");
        id_ = &source.field("ID");
        fam_ = &source.field("FIO");
    }
    // Every source field the row reads, so that a source without one fails before it writes.
    for (const Mapping& m : kStatementFields) {
        const char* from = kind_ == 2 ? m.dos : m.win;
        // Entries with "=0", "=" or nullptr read no source field, so they are not probed. The
        // (void) cast drops the returned reference.
        if (from && from[0] != '=') (void)source.field(from);
    }
}

StatementConversion::~StatementConversion() = default;

StatementConversion::Plan& StatementConversion::plan(dbe::Table& dest) {
    // Keyed by table address, so the Svbase32 and Svb_32 layouts each get their own plan. The
    // first call inserts an empty pointer, which is filled below.
    auto& p = plans_[&dest];
    if (p) return *p;
    p = std::make_unique<Plan>();
    p->nom = &dest.field("NOM");
    p->iddok = &dest.field("IDDOK");
    p->id = &dest.field("ID");
    p->fio = &dest.field("FIO");
    for (const Mapping& m : kStatementFields) {
        const char* from = kind_ == 2 ? m.dos : m.win;
        if (!from) continue;
        // "=0" and "=" both leave from null. The step's kind then decides whether 0 or an empty
        // text is written.
        p->steps.push_back({m.kind, &dest.field(m.field), from[0] == '=' ? nullptr : &source_.field(from)});
    }
    // These fields are looked up with findField and may be null. CopySvedRecord writes each one
    // only when it is present.
    p->incl = dest.findField("INCL");
    p->nomdos = dest.findField("NOMDOS");
    p->iddokI = dest.findField("IDDOK_I");
    p->idwinI = dest.findField("IDWIN_I");
    return *p;
}

void StatementConversion::writeStatement(Plan& p) {
    if (kind_ == 2)
        p.fio->setAsString(dk::ShortFIO(fam_->asString(), name_->asString(), otc_->asString()));
    else {
        // text_ is a buffer kept for reuse, so copying texts does not allocate a new string for
        // every field.
        fam_->asString(text_);
        p.fio->setAsString(text_);
    }
    for (const Step& s : p.steps) {
        switch (s.kind) {
            case Kind::Text:
                if (s.from)
                    s.from->asString(text_);
                else
                    text_.clear();
                s.to->setAsString(text_);
                break;
            case Kind::Number: s.to->setAsFloat(s.from ? s.from->asFloat() : 0.0); break;
            case Kind::Integer: s.to->setAsInteger(s.from ? s.from->asInteger() : 0); break;
            // Only OSNNOTPAY is Logical, and it enters the steps only with a real source, so from
            // is never null here. The same holds for the two Date fields.
            case Kind::Logical: s.to->setAsBoolean(s.from->asBoolean()); break;
            case Kind::Date:
                // A date with serial 0 is not written, so the appended row keeps its field unset.
                if (s.from->asDate().serial() != 0) s.to->setAsDate(s.from->asDate());
                break;
        }
    }
}

// Builds the same key Load used, so that WriteLines finds this statement's lines. DOS uses the Nom
// as a number and Win 3.2 uses the ID as text.
std::string StatementConversion::lineKey() const {
    return kind_ == 2 ? DosLineKey(nom_->asInteger()) : WinLineKey(id_->asString());
}

void StatementConversion::CopySvedRecord(dbe::Table& dest, double nom, const std::string& docNo,
                                         const std::string& statId) {
    Plan& p = plan(dest);
    // Append comes before the try, so a failed append leaves nothing to cancel.
    dest.append();
    bool inTransaction = false;
    try {
        p.nom->setAsFloat(nom);
        p.iddok->setAsString(docNo);
        writeStatement(p);
        // An empty statId means a duplicate row: no lines and no transaction, just the source's
        // own numbers and a blank mark.
        if (statId.empty()) {
            if (p.nomdos) p.nomdos->setAsFloat(nom_->asFloat());
            if (p.incl) p.incl->setAsString(" ");
            if (p.iddokI)
                p.iddokI->setAsString(kind_ == 2 ? dk::PadLeft(std::to_string(nomDok_->asInteger()), ' ', kIdDokWidth)
                                                 : iddok_->asString());
            // IDWIN_I holds the source statement ID, which exists only in Win 3.2 data.
            if (kind_ != 2 && p.idwinI) p.idwinI->setAsString(id_->asString());
            dest.post();
            return;
        }
        p.id->setAsString(statId);
        connection_.startTransaction();
        // Set only once the transaction has started, so that the handler rolls back only a
        // transaction that was begun.
        inTransaction = true;
        // The statement row lies outside the connection: it takes part in the transaction, so
        // that after a crash it is there with all of its lines or not at all.
        connection_.enlist(dest);
        lines_.WriteLines(lineKey(), statId, to_);
        // It is posted last, before the commit.
        dest.post();
        connection_.commit();
        inTransaction = false;
    } catch (...) {
        if (inTransaction) {
            try {
                connection_.rollback();
            } catch (...) {  // the first error is the one to report
            }
        }
        // Cancelled only while the row is still being inserted. After a successful post the state
        // is no longer Insert and the cancel is skipped.
        if (dest.state() == dbe::TableState::Insert) dest.cancel();
        throw;
    }
}

}  // namespace dkimp

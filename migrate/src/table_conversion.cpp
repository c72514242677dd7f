// The nine table conversions: one frame, their tables, the source fields they leave out and
// the values they set themselves.
#include <algorithm>
#include <vector>

#include "converter.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/field.h"
#include "dbe/file.h"
#include "dbe/table_rebuild.h"
#include "main_folder.h"
#include "nom_lookup.h"
#include "text_procs.h"

namespace migr {

namespace {

// One kind per conversion; isSpisok and isSvBase group the three list kinds and the three
// statement kinds, which share the values set after the field walk.
enum class Kind { Spisok, Spisok23, Spisok30, SvBase, SvBase22, SvBase30, Doxod, Vicet, Newhome };

// Statement IDs are blank-padded on the left to this width; for example, "123" becomes "
// 123".
constexpr int kIdWidth = 9;
// Every SvBase, SvBase22 and SvBase30 record gets this value in TSVED.
const char* const kStatementTime = "01:01:01";
const char kCapitalSha = '\xD8';  // "Ш" in Windows-1251

// The nine sums of the statements that the versions before 2.2w did not have.
const char* const kNewSums[] = {"ISDOHSUMR", "UDSUMR",     "ISKOESUMR", "KOEFUDR",  "ISSUMMATR",
                                "UDSUMMATR", "SUMNALGNIR", "SUMVOZVR",  "SUMVOZVRR"};

bool isSpisok(Kind k) {
    return k == Kind::Spisok || k == Kind::Spisok23 || k == Kind::Spisok30;
}
bool isSvBase(Kind k) {
    return k == Kind::SvBase || k == Kind::SvBase22 || k == Kind::SvBase30;
}

// Source and target fields that a conversion reads or writes besides the field walk.
std::vector<const char*> sourceNeeds(Kind k) {
    switch (k) {
        case Kind::Spisok:
            return {"DSER", "DNOM", "NOM"};
        case Kind::Spisok23:
        case Kind::Spisok30:
            return {"NOM"};
        case Kind::SvBase:
            return {"NOM", "NOSIT"};
        case Kind::Doxod:
        case Kind::Vicet:
            return {"IDDOK"};
        case Kind::Newhome:
            return {"IDDOK", "NAME", "ADRES"};
        default:
            return {};
    }
}

// Looked up on the new table before the first append. SvBase22 gets the nine new sums and TSVED;
// SvBase adds JOBSTATUS, ERROR, ID and IDDOK; Spisok30 has no GNI; only Spisok writes DNOM; Doxod
// and Vicet set only ID.
std::vector<const char*> targetNeeds(Kind k) {
    std::vector<const char*> v;
    if (isSpisok(k)) {
        v = {"DOLJN", "TABNMB", "ISSPRAV", "ISKART"};
        if (k != Kind::Spisok30) v.push_back("GNI");
        if (k == Kind::Spisok) v.push_back("DNOM");
    } else if (k == Kind::SvBase || k == Kind::SvBase22) {
        v.assign(std::begin(kNewSums), std::end(kNewSums));
        v.push_back("TSVED");
        if (k == Kind::SvBase) {
            v.push_back("JOBSTATUS");
            v.push_back("ERROR");
            v.push_back("ID");
            v.push_back("IDDOK");
        }
    } else if (k == Kind::SvBase30) {
        v = {"TSVED"};
    } else if (k == Kind::Newhome) {
        v = {"ID", "NAME"};
    } else {
        v = {"ID"};
    }
    return v;
}

// Trims the field's text and pads it to kIdWidth; a trimmed ID of nine characters or more comes
// back uncut.
std::string statementId(const dbe::Field& idDok) {
    return PadLeft(idDok.asString(), ' ', kIdWidth);
}

}  // namespace

// leftOut is compared with upper-cased source field names, so its entries must be upper case.
struct Converter::TableSpec {
    Kind kind;
    const char* source;  // table name, also in the progress text
    const char* entry;   // the file looked for below the main folder
    const char* target;
    const char* lookup;  // table searched on its tag NomX, or nullptr
    std::vector<std::string> leftOut;
};

// Returns true at once when the file resolves below the main folder. Otherwise only a "yes" answer
// continues; opening the source may still throw afterwards.
bool Converter::sourceFound(const std::string& entry) {
    const std::string path = PathBelow(ctx_.mainFolder, entry);
    if (!ResolveInstalled(path).empty()) return true;
    return host_.askQuestion("Нет файла", path, "Продолжать модификацию") == kAnswerYes;
}

bool Converter::convertTable(const TableSpec& s) {
    // A declined question returns false before any table is touched or any progress text is shown.
    if (!sourceFound(s.entry)) return false;
    // Declared before any table is opened, so the three tables are closed on every exit, including
    // a thrown engine error.
    TablesCloser closer(t_);
    dbe::Table& src = t_.tbOld;
    dbe::Table& target = t_.tbNew;
    dbe::Table& mnp = t_.tbMnp;
    // Closes whatever the previous conversion left open before the tables are pointed at new
    // names.
    for (dbe::Table* t : {&src, &target, &mnp}) t->close();

    src.setDatabaseName(kDataAlias);
    src.setTableName(s.source);
    src.setIndexName("");
    host_.setProgressText(std::string("Выполняется модификация -  ") + s.source);
    // Lets the host show the new text before the long copy begins.
    host_.processMessages();

    host_.setGaugeProgress(0);
    src.open();
    const int total = static_cast<int>(src.recordCount());
    host_.setGaugeMax(total);
    // A source with exactly kMaxSourceFields fields passes; one more throws before the target is
    // touched.
    if (src.fieldCount() > kMaxSourceFields)
        throw dbe::Error(dbe::code::DbLimit,
                         {src.filePath(), "more than " + std::to_string(kMaxSourceFields) +
                                              " fields in a source table"});
    for (const char* name : sourceNeeds(s.kind)) src.field(name);

    // OpenOnNomTag throws when the lookup table or its NomX tag is missing. SvBase also needs
    // JOBSTATUS there, because it copies that field from the record it finds.
    if (s.lookup) {
        mnp.setDatabaseName(kDataAlias);
        mnp.setTableName(s.lookup);
        OpenOnNomTag(mnp);
        if (s.kind == Kind::SvBase) mnp.field("JOBSTATUS");
    }

    // The new contents go into a new table beside the target (its structure and tags), which
    // takes the target's place only when every record has been converted: a failure on the
    // way leaves the target as it was. The target is held exclusively meanwhile.
    target.setDatabaseName(kDataAlias);
    target.setTableName(s.target);
    target.setIndexName("");
    dbe::TableRebuild rebuild(target);
    try {
        copyRecords(s, rebuild);
        mnp.close();
        rebuild.commit();
    } catch (const dbe::Error& e) {
        throw rebuild.tableError(e);  // the user knows the target, not the new table beside it
    }
    // The gauge ends at the source's record count, which is 0 for an empty source.
    src.close();
    host_.setGaugeProgress(total);
    return true;
}

void Converter::copyRecords(const TableSpec& s, dbe::TableRebuild& rebuild) {
    dbe::Table& src = t_.tbOld;
    dbe::Table& mnp = t_.tbMnp;
    dbe::Table& dst = rebuild.table();
    for (const char* name : targetNeeds(s.kind)) dst.field(name);

    // The field walk, resolved once: every source field that is not left out goes to the
    // target field of its name.
    struct Step {
        const dbe::Field* from;
        dbe::Field* to;
        bool joinedDnom;  // ConvertSpisok: series, blank and number at the place of DNOM
    };
    std::vector<Step> walk;
    // Newhome has no field walk; only its ID and NAME are set below.
    if (s.kind != Kind::Newhome) {
        for (dbe::Field* f : src.fields()) {
            // Upper-cased in Windows-1251, so a lower-case or Cyrillic source name matches both
            // leftOut and the target's field.
            const std::string name = dbe::cp1251::upper(f->name());
            const bool out = std::find(s.leftOut.begin(), s.leftOut.end(), name) != s.leftOut.end();
            if (out) {
                // Spisok's DNOM is left out of the plain copy but still gets a step, which writes
                // series, blank and number.
                if (s.kind == Kind::Spisok && name == "DNOM")
                    walk.push_back({f, &dst.field("DNOM"), true});
                continue;
            }
            dbe::Field* to = dst.findField(name);
            // Any source field that is kept but has no target field of the same name stops the
            // conversion here, before any record is appended.
            if (!to)
                throw dbe::Error(dbe::code::InvalidFieldName,
                                 {rebuild.path(), "Field: " + name, "Source: " + src.filePath()});
            walk.push_back({f, to, false});
        }
    }

    const dbe::Field* srcNom = src.findField("NOM");
    int progress = 0;
    // On an empty source first() leaves nothing to read; isEmpty ends the loop at once.
    for (src.first(); !src.isEmpty() && !src.eof(); src.next()) {
        dst.append();
        for (const Step& st : walk) {
            if (st.joinedDnom)
                st.to->setAsString(src.field("DSER").asString() + " " + st.from->asString());
            else
                st.to->assign(*st.from);
        }
        if (isSpisok(s.kind)) {
            if (s.kind != Kind::Spisok30) dst.field("GNI").clear();
            dst.field("DOLJN").clear();
            dst.field("TABNMB").clear();
            // True when the person's number is found in the lookup statements table.
            dst.field("ISSPRAV").setAsBoolean(FindNom(mnp, NomOf(*srcNom)));
            dst.field("ISKART").setAsBoolean(false);
        } else if (isSvBase(s.kind)) {
            if (s.kind == Kind::SvBase) {
                dst.field("JOBSTATUS")
                    .setAsString(FindNom(mnp, NomOf(*srcNom)) ? mnp.field("JOBSTATUS").asString()
                                                              : "1");
                // A capital Ш anywhere in the left-out NOSIT field marks the statement with ERROR
                // "*".
                if (src.field("NOSIT").asString().find(kCapitalSha) != std::string::npos)
                    dst.field("ERROR").setAsString("*");
                // Read from the target's IDDOK, which the field walk has just filled; this must
                // come after the walk.
                dst.field("ID").setAsString(statementId(dst.field("IDDOK")));
            }
            // SvBase and SvBase22 predate the nine sums, so they start at zero; SvBase30 sources
            // carry them.
            if (s.kind != Kind::SvBase30)
                for (const char* sum : kNewSums) dst.field(sum).setAsFloat(0);
            dst.field("TSVED").setAsString(kStatementTime);
        } else {
            // Doxod and Vicet leave IDDOK out of the copy; it is read here only to build the
            // padded ID.
            dst.field("ID").setAsString(statementId(src.field("IDDOK")));
            if (s.kind == Kind::Newhome)
                dst.field("NAME").setAsString(src.field("NAME").asString() + "; " +
                                              src.field("ADRES").asString());
        }
        dst.post();
        host_.setGaugeProgress(++progress);
    }
}

bool Converter::ConvertSpisok() {
    // Versions up to kVersion21 keep the statements in SvBase; later ones keep them in SvBase22.
    const char* lookup = ctx_.version <= kVersion21 ? "SvBase" : "SvBase22";
    return convertTable({Kind::Spisok,
                         "spisok",
                         "\\BASE\\spisok.dbf",
                         "spisok32",
                         lookup,
                         {"DSER", "DVID", "DNOM", "ERR"}});
}

bool Converter::ConvertSpisok23() {
    return convertTable(
        {Kind::Spisok23, "spisok23", "\\BASE\\spisok23.dbf", "spisok32", "SvBase22", {"ERR"}});
}

bool Converter::ConvertSpisok30() {
    return convertTable(
        {Kind::Spisok30, "spisok30", "\\BASE\\spisok30.dbf", "spisok32", "SvBase30", {"ERR"}});
}

// The lookup runs the other way here: statements find their person in spisok for JOBSTATUS. PRIM
// is dropped, and NOSIT is only read for ERROR.
bool Converter::ConvertSvBase() {
    return convertTable(
        {Kind::SvBase, "SvBase", "\\BASE\\svbase.dbf", "SvBase32", "spisok", {"PRIM", "NOSIT"}});
}

bool Converter::ConvertSvBase22() {
    return convertTable(
        {Kind::SvBase22, "SvBase22", "\\BASE\\svbase22.dbf", "SvBase32", nullptr, {}});
}

bool Converter::ConvertSvBase30() {
    return convertTable(
        {Kind::SvBase30, "SvBase30", "\\BASE\\svbase30.dbf", "SvBase32", nullptr, {}});
}

bool Converter::ConvertDoxod() {
    return convertTable(
        {Kind::Doxod, "doxod", "\\BASE\\doxod.dbf", "doxod22", nullptr, {"IDDOK", "VKL"}});
}

bool Converter::ConvertVicet() {
    return convertTable({Kind::Vicet, "vicet", "\\BASE\\vicet.dbf", "vicet22", nullptr, {"IDDOK"}});
}

// leftOut stays empty because Newhome skips the field walk.
bool Converter::ConvertNewhome() {
    return convertTable({Kind::Newhome, "newhome", "\\BASE\\newhome.dbf", "nh22", nullptr, {}});
}

}  // namespace migr

/*
 * Declares the module's 29 table objects from the kTables settings and maps field-object names to
 * the fields of their fixed lists. The order matters: the constructor declares every table before
 * dbGorn connects, then opens tbReg, tbTip, tbCountry and tbDoc, and the destructor reverses these
 * steps. findField resolves names such as tbSpisokADRES through the tables_ list and the fields_
 * map that declareTables fills. The nested adapters reach the tables through a reference to the
 * module; Documents and Addresses leave tbDoc, tbReg and tbTip on the records they find.
 */
#include "data_module.h"

#include <algorithm>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "table_dictionary.h"
#include "table_keys.h"

namespace dk {
namespace {

// Int32 and Float both map to the engine's Float. The return after the switch covers a value
// outside the enumerators.
dbe::FieldType valueType(FieldType t) {
    switch (t) {
        case FieldType::Char: return dbe::FieldType::String;
        case FieldType::Date: return dbe::FieldType::Date;
        case FieldType::Log: return dbe::FieldType::Boolean;
        case FieldType::Int16: return dbe::FieldType::SmallInt;
        case FieldType::Int32:
        case FieldType::Float: return dbe::FieldType::Float;
    }
    return dbe::FieldType::String;
}

// All adds every dictionary field, RegionFive adds five named ones, and Files adds no field
// objects, so the table shows its file's own fields.
enum class Fields { All, Files, RegionFive };

// Each row holds a member pointer, the object name, and the settings that declareTables copies
// onto that table.
struct TableSetting {
    dbe::Table TdmGORN::*member;
    const char* object;
    const char* database;  // "dbGorn", an alias, or "" for the source tables
    const char* tableName;
    const char* index;
    bool readOnly;
    Fields fields;
};

constexpr TableSetting kTables[] = {
    {&TdmGORN::tbUPI, "tbUPI", "DK_B", "Upi32", "", false, Fields::All},
    {&TdmGORN::tbSpisok, "tbSpisok", "DK_B", "Spisok32", "FIOBORN", false, Fields::All},
    {&TdmGORN::tbSved, "tbSved", "DK_B", "Svbase32", "NOMX", false, Fields::All},
    {&TdmGORN::tbDoxod, "tbDoxod", "dbGorn", "DOXOD22", "IDKODX", false, Fields::All},
    {&TdmGORN::tbVicet, "tbVicet", "dbGorn", "Vicet22", "IDKODX", false, Fields::All},
    {&TdmGORN::tbNewHome, "tbNewHome", "dbGorn", "NH22", "IDX", false, Fields::All},
    {&TdmGORN::tbKart, "tbKart", "DK_B", "kart32", "IDX", false, Fields::All},
    {&TdmGORN::tbDKM, "tbDKM", "DK_B", "dkm32", "IDX", false, Fields::All},
    {&TdmGORN::tbKV, "tbKV", "DK_B", "KV32", "IDCODEX", false, Fields::All},
    {&TdmGORN::tbPVS, "tbPVS", "DK_B", "pvs32", "IDX", false, Fields::All},
    {&TdmGORN::tbVM, "tbVM", "DK_B", "VM32", "IDX", false, Fields::All},
    {&TdmGORN::tbNHK, "tbNHK", "DK_B", "NhK32", "IDX", false, Fields::All},
    {&TdmGORN::tbAV, "tbAV", "DK_B", "av32", "IDX", false, Fields::All},
    {&TdmGORN::tbKD, "tbKD", "DK_B", "KD32", "IDCODEX", false, Fields::All},
    {&TdmGORN::tbK5, "tbK5", "DK_B", "K5_32", "IDFLAGX", false, Fields::Files},
    {&TdmGORN::tbK51, "tbK51", "DK_B", "K51_32", "IDFLAGX", false, Fields::Files},
    {&TdmGORN::tbK52, "tbK52", "DK_B", "K52_32", "IDFLAGX", false, Fields::Files},
    {&TdmGORN::tbK5CU, "tbK5CU", "DK_B", "K5CU32", "IDX", false, Fields::Files},
    {&TdmGORN::tbK51CU, "tbK51CU", "DK_B", "K51CU32", "IDX", false, Fields::Files},
    {&TdmGORN::tbK52CU, "tbK52CU", "DK_B", "K52CU32", "IDX", false, Fields::Files},
    {&TdmGORN::tbMVClc, "tbMVClc", "DK_B", "MVC32", "IDX", false, Fields::Files},
    {&TdmGORN::tbFC, "tbFC", "DK_B", "FC32", "IDX", false, Fields::Files},
    {&TdmGORN::tbReg, "tbReg", "DK_S", "K1REG", "KODREGX", false, Fields::RegionFive},
    {&TdmGORN::tbTip, "tbTip", "DK_S", "K7SOCR.DBF", "CODEX", false, Fields::Files},
    {&TdmGORN::tbCountry, "tbCountry", "DK_S", "Klstr22", "KODX", true, Fields::Files},
    {&TdmGORN::tbDoc, "tbDoc", "DK_S", "Kldoc30", "CODEX", true, Fields::Files},
    {&TdmGORN::tbDosDoxod, "tbDosDoxod", "", "Doxod", "", true, Fields::Files},
    {&TdmGORN::tbDosVicet, "tbDosVicet", "", "Vicet", "", true, Fields::Files},
    {&TdmGORN::tbDosNewHome, "tbDosNewHome", "", "Object", "", true, Fields::Files},
};

// The reference tables the module keeps open, in their opening order.
constexpr dbe::Table TdmGORN::*kKeptOpen[] = {&TdmGORN::tbReg, &TdmGORN::tbTip,
                                               &TdmGORN::tbCountry, &TdmGORN::tbDoc};

// The object part keeps its case and only the field part has its Latin letters upper-cased, so
// "tbSpisokadres" and "tbSpisokADRES" give the same key.
std::string fieldKey(std::string_view object, std::string_view field) {
    return std::string(object) + dbe::cp1251::upperLatin(field);
}

}  // namespace

// dbGorn is initialised before the body runs, so the tables are declared against it before
// connect. An exception from connect leaves the constructor, and the module is not built.
TdmGORN::TdmGORN(ErrorBox showError) : dbGorn("dbGorn", "DK_B"), showError_(std::move(showError)) {
    declareTables();
    dbGorn.connect();
    dmGORNCreate();
}

// The reference tables close first, in reverse order. Then each declared table is closed before
// the connection is dropped.
TdmGORN::~TdmGORN() {
    dmGORNDestroy();
    for (auto& [name, table] : tables_) table->close();
    dbGorn.disconnect();
}

void TdmGORN::declareTables() {
    for (const TableSetting& s : kTables) {
        // this->*s.member turns the member pointer into this module's own table.
        dbe::Table& t = this->*s.member;
        t.setDatabaseName(s.database);
        t.setTableName(s.tableName);
        t.setIndexName(s.index);
        t.setReadOnly(s.readOnly);
        // Every table is registered by name, Files ones included, so findTable and tables() reach
        // all 29.
        tables_.emplace_back(s.object, &t);
        if (s.fields == Fields::Files) continue;
        const TableDef* def = FindTableDef(s.tableName);
        std::vector<FieldDef> list = def->fields;
        // The five fields are copied from the dictionary entry in the listed order. Each find_if
        // result is dereferenced, so every one of the names must be present in that entry.
        if (s.fields == Fields::RegionFive) {
            list.clear();
            for (const char* name : {"NAME", "TIP", "KODREG", "YES2INS", "YES"})
                list.push_back(*std::find_if(def->fields.begin(), def->fields.end(),
                                             [&](const FieldDef& d) { return d.name == name; }));
        }
        // Each field becomes a field object on the table, and its pointer is stored under the
        // combined key; for example, tbReg plus TIP gives "tbRegTIP".
        for (const FieldDef& f : list)
            fields_[fieldKey(s.object, f.name)] = &t.addField(f.name, valueType(f.type));
    }
}

void TdmGORN::dmGORNCreate() {
    try {
        // A failure ends the loop, so the later tables stay closed. The error goes to the box
        // instead of leaving the constructor.
        for (const auto member : kKeptOpen) (this->*member).open();
    } catch (const std::exception& e) {
        if (showError_) showError_(e);
    }
}

void TdmGORN::OpenClosedReferenceTables() {
    for (const auto member : kKeptOpen) {
        dbe::Table& t = this->*member;
        if (t.active()) continue;
        try {
            // Only dbe::Error is swallowed. Any other exception leaves the method, and the tables
            // after it are not tried.
            t.open();
        } catch (const dbe::Error&) {
            // shown once, when the module was created
        }
    }
}

void TdmGORN::dmGORNDestroy() {
    // Reverse iteration closes the tables in the opposite order to dmGORNCreate.
    for (auto it = std::rbegin(kKeptOpen); it != std::rend(kKeptOpen); ++it) (this->**it).close();
}

dbe::Table* TdmGORN::findTable(std::string_view objectName) {
    for (auto& [name, table] : tables_)
        if (name == objectName) return table;
    return nullptr;
}

// Example: "tbK51CUIDX" starts with tbK5, tbK51 and tbK51CU. The longest, tbK51CU, wins and leaves
// "IDX" as the field part.
dbe::Field* TdmGORN::findField(std::string_view objectName) {
    // The longest table object name that starts the text: tbK51CU before tbK5.
    const std::pair<std::string, dbe::Table*>* best = nullptr;
    for (const auto& entry : tables_)
        if (objectName.starts_with(entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    if (!best) return nullptr;
    // A known table prefix followed by an unknown field, or any name under a Files table, gives
    // nullptr.
    const auto it = fields_.find(fieldKey(best->first, objectName.substr(best->first.size())));
    return it == fields_.end() ? nullptr : it->second;
}

dbe::Field& TdmGORN::field(std::string_view objectName) {
    if (dbe::Field* f = findField(objectName)) return *f;
    throw dbe::Error(dbe::code::InvalidFieldName, {"Field: " + std::string(objectName)});
}

std::vector<dbe::Table*> TdmGORN::importTables() {
    // the lines before their statements, the statements before the list, the tax cards last
    return {&tbDoxod, &tbVicet, &tbNewHome, &tbSved,  &tbSpisok, &tbDKM,   &tbKV,
            &tbPVS,   &tbVM,    &tbNHK,     &tbAV,    &tbKD,     &tbK5,    &tbK51,
            &tbK52,   &tbK5CU,  &tbK51CU,   &tbK52CU, &tbMVClc,  &tbFC,    &tbKart};
}

// The bookmark is taken only when the table was already open and not empty. The first record's
// COUNTRYREZ is read, and then the cursor returns to the saved record so the caller's position
// survives. A table opened here is closed again on both the normal and the exception path, and an
// empty table gives an empty code.
std::string TdmGORN::HomeCountry::HomeCountryCode() {
    dbe::Table& upi = dm_.tbUPI;
    const bool wasOpen = upi.active();
    if (!wasOpen) upi.open();
    std::string code;
    try {
        dbe::Bookmark at = wasOpen && !upi.isEmpty() ? upi.bookmark() : dbe::Bookmark();
        upi.first();
        if (!upi.isEmpty()) code = dm_.field("tbUPICOUNTRYREZ").asString();
        if (at.valid()) {
            upi.gotoBookmark(at);
            upi.freeBookmark(at);
        }
    } catch (...) {
        if (!wasOpen) upi.close();
        throw;
    }
    if (!wasOpen) upi.close();
    return code;
}

std::optional<DocumentKind> TdmGORN::Documents::FindDocument(std::string_view code) {
    dbe::Table& doc = dm_.tbDoc;
    // A key that is not found gives nullopt; otherwise the record found supplies field 1 and
    // SHABLON.
    if (!FindByKey(doc, "CODEX", {{"CODE", std::string(code)}})) return std::nullopt;
    return DocumentKind{doc.field(1).asString(), doc.field("SHABLON").asString()};
}

std::optional<RegionRecord> TdmGORN::Addresses::FindRegion(std::string_view code) {
    dbe::Table& reg = dm_.tbReg;
    if (!FindByKey(reg, "KODREGX", {{"KODREG", std::string(code)}})) return std::nullopt;
    // Field 0 is read by position; in tbReg's fixed list that is NAME, the first of the five.
    return RegionRecord{reg.field(0).asString(), reg.field("TIP").asString()};
}

std::optional<std::string> TdmGORN::Addresses::FindAbbreviation(std::string_view tip) {
    dbe::Table& types = dm_.tbTip;
    if (!FindByKey(types, "CODEX", {{"CODE", std::string(tip)}})) return std::nullopt;
    return types.field(1).asString();
}

}  // namespace dk

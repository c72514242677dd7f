/*
 * Maps a service mode to its operation, caption and list of tables, and runs that operation over
 * the list. Each list is a flat run of alias/name pairs built from three groups: 21 working tables
 * in DK_B, 7 KLADR tables and 6 reference books in DK_S. The emptying lists are the working group
 * without SPISOK32. ProcessTables derives the operation from the mode and sizes the gauge. Before
 * emptying it checks that every table can be opened exclusively, then handles each pair in list
 * order.
 */
#include "data_service.h"

#include <utility>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "index_list.h"

namespace dksvc {

namespace {

using Pairs = std::vector<std::string>;

// Pushes the alias before each name, so a list reads alias, name, alias, name in the order the
// names are given; ProcessTables depends on that layout.
void appendTables(Pairs& list, const char* alias, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        list.emplace_back(alias);
        list.emplace_back(name);
    }
}

Pairs workingList() {
    Pairs l;
    appendTables(l, "DK_B",
                 {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22", "dkm32", "KV32", "pvs32",
                  "VM32", "NhK32", "av32", "KD32", "K5_32", "K51_32", "K52_32", "K5CU32",
                  "K51CU32", "K52CU32", "MVC32", "FC32", "kart32"});
    return l;
}

Pairs kladrList() {
    Pairs l;
    appendTables(l, "DK_S", {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"});
    return l;
}

Pairs referenceList() {
    Pairs l;
    appendTables(l, "DK_S", {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "DOLGN", "KlVIC30"});
    return l;
}

// 34 pairs in all: the 21 working tables, then the 7 KLADR tables, then the 6 reference books.
Pairs fullList() {
    Pairs l = workingList();
    const Pairs k = kladrList();
    l.insert(l.end(), k.begin(), k.end());
    // The reference books of the full run take the deductions before the posts.
    appendTables(l, "DK_S", {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "KlVIC30", "DOLGN"});
    return l;
}

Pairs statementsList() {
    Pairs l = workingList();
    // Drops the first pair, which is SPISOK32 because workingList names it first. Mode 10
    // therefore empties the other 20 tables and keeps the list itself.
    l.erase(l.begin(), l.begin() + 2);
    return l;
}

[[noreturn]] void badMode(int mode) {
    throw dbe::Error(dbe::code::InvalidParam, {"data service mode " + std::to_string(mode)});
}

}  // namespace

// 8 and 9 are not modes, and neither are negatives or anything above 11.
bool IsDataServiceMode(int mode) { return (mode >= 0 && mode <= 7) || mode == 10 || mode == 11; }

ServiceOperation OperationOfMode(int mode) {
    if (!IsDataServiceMode(mode)) badMode(mode);
    // Only 0 to 7, 10 and 11 get past the check, so anything above 7 here is 10 or 11 and empties.
    if (mode <= 3) return ServiceOperation::Reindex;
    if (mode <= 7) return ServiceOperation::Pack;
    return ServiceOperation::Empty;
}

std::string DataServiceCaption(int mode) {
    const char* text = nullptr;
    switch (mode) {
        case 0: text = "Переиндексация всех данных программы"; break;
        case 1: text = "Переиндексация cписка, карточек и справок"; break;
        case 2: text = "Переиндексация классификатора адресов (КЛАДР)"; break;
        case 3: text = "Переиндексация Справочников"; break;
        case 4: text = "Уплотнение всех данных программы"; break;
        case 5: text = "Уплотнение cписка, карточек и справок"; break;
        case 6: text = "Уплотнение классификатора адресов (КЛАДР)"; break;
        case 7: text = "Уплотнение Справочников"; break;
        case 10: text = "Очистка сведений о доходах (Справок и Карточек)"; break;
        case 11: text = "Очистка сведений о доходах и списка данников"; break;
        default: badMode(mode);
    }
    return dbe::cp1251::fromUtf8(text);
}

std::vector<std::string> DataServiceTables(int mode) {
    switch (mode) {
        case 0:
        case 4: return fullList();
        case 1:
        case 5: return workingList();
        case 2:
        case 6: return kladrList();
        case 3:
        case 7: return referenceList();
        case 10: return statementsList();
        // Mode 11 gives the 20 statement tables with SPISOK32 appended last, 21 pairs.
        case 11: {
            Pairs l = statementsList();
            appendTables(l, "DK_B", {"SPISOK32"});
            return l;
        }
        default: badMode(mode);
    }
}

int DataServiceGaugeMaximum(int mode, int pairs) {
    // Reindexing steps the gauge twice per table, once after dropping and once after creating the
    // indexes. Mode 0 over 34 pairs gets 68; mode 4 over the same pairs gets 34.
    return OperationOfMode(mode) == ServiceOperation::Reindex ? 2 * pairs : pairs;
}

DataService::DataService(JobHost& host, TableOperations operations)
    : host_(host), ops_(std::move(operations)) {}

void DataService::checkFreeForEmptying(const std::vector<std::string>& list) {
    // Each table is opened exclusively and closed again, so a table held elsewhere throws out of
    // the run before anything is emptied. The bound i + 1 < size skips a trailing alias that has
    // no name.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        dbe::Table t;
        t.setDatabaseName(list[i]);
        t.setTableName(list[i + 1]);
        t.setExclusive(true);
        t.open();
        t.close();
    }
}

void DataService::ProcessTables(int mode, const std::vector<std::string>& list) {
    const ServiceOperation op = OperationOfMode(mode);
    // Integer division: an odd trailing element of the list is never processed.
    const int pairs = static_cast<int>(list.size() / 2);
    Gauge gauge(host_);
    gauge.setMaximum(DataServiceGaugeMaximum(mode, pairs));
    if (op == ServiceOperation::Empty) checkFreeForEmptying(list);

    for (int i = 0; i < pairs; ++i) {
        const std::string& alias = list[2 * i];
        const std::string& name = list[2 * i + 1];
        host_.setStepText(name);
        dbe::Table wrk;
        wrk.setDatabaseName(alias);
        wrk.setTableName(name);
        switch (op) {
            case ServiceOperation::Reindex: {
                const dk::IndexList& indexes = dk::CurrentIndexList();
                ops_.dropIndexes(wrk, indexes);
                // This middle step is why the reindex maximum is twice the pair count.
                gauge.step();
                ops_.createIndexes(wrk, indexes);
                break;
            }
            case ServiceOperation::Pack: ops_.pack(wrk); break;
            case ServiceOperation::Empty: wrk.emptyTable(); break;
        }
        gauge.step();
    }
    // Mode 11 empties SPISOK32 itself, so only mode 10 needs the two flags reset.
    if (mode == 10) clearListFlags();
    host_.setStepText("");
    gauge.finish();
}

void DataService::clearListFlags() {
    dbe::Table list;
    list.setDatabaseName("DK_B");
    list.setTableName("SPISOK32");
    list.open();
    // Both fields are looked up once and reused for every record; each record is edited and posted
    // on its own.
    dbe::Field& spr = list.field("ISSPRAV");
    dbe::Field& kart = list.field("ISKART");
    for (list.first(); !list.eof(); list.next()) {
        list.edit();
        spr.setAsBoolean(false);
        kart.setAsBoolean(false);
        list.post();
    }
    list.close();
}

}  // namespace dksvc

/*
 * Runs the two statement kinds that sql::parse gives: an UPDATE that sets one field in every
 * record, and a SELECT COUNT of the records whose field is not null. Each opens its own Table on
 * the database folder and walks it in full. execSql accepts only the UPDATE and open accepts only
 * the SELECT. An open query holds a single QueryField with the count and reads as one row;
 * changing the database name or the SQL closes it.
 */
#include "dbe/query.h"

#include <climits>

#include "database_link.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/field.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "sql.h"

namespace dbe {

int32_t QueryField::asInteger() const {
    // The value is unsigned, so counts above INT32_MAX throw MaxValue instead of turning negative.
    if (value_ > static_cast<uint32_t>(INT32_MAX))
        throw Error(code::MaxValue,
                    {"Field: " + name_, std::to_string(value_) + " is beyond the integer range"});
    return static_cast<int32_t>(value_);
}

Query::Query() = default;
Query::~Query() = default;

void Query::setDatabaseName(std::string name) {
    close();
    databaseName_ = std::move(name);
}

void Query::setSql(std::string text) {
    close();
    sql_ = std::move(text);
}

// The statement's table is opened on the folder itself, so that it stays outside the
// transactions of a connection of that name.
std::string Query::folder() const {
    return detail::databaseFolder(databaseName_);
}

namespace {

void openOn(Table& t, const std::string& folder, const std::string& tableName, bool readOnly) {
    t.setTableName(folder.empty() ? tableName : joinPath(folder, tableName));
    t.setReadOnly(readOnly);
    t.open();
}

}  // namespace

void Query::execSql() {
    const sql::Statement st = sql::parse(sql_);
    if (st.kind != sql::StatementKind::Update)
        throw Error(code::InvalidParam,
                    {sql_, "a SELECT gives a result: open the query instead of executing it"});
    close();
    // The count is reset before the table opens, so a failed open leaves it at 0.
    rowsAffected_ = 0;
    Table t;
    openOn(t, folder(), st.table, false);
    Field& f = t.field(st.setField);
    std::string before;
    uint32_t n = 0;
    // The loop also stops at once when the table has no records.
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        t.edit();
        before.assign(f.rawBytes());
        f.setAsString(st.setValue);
        // A record that already holds the value is left as it is.
        if (f.rawBytes() == before)
            t.cancel();
        else
            t.post();
        // Every visited record is counted, including those left unchanged by cancel.
        ++n;
    }
    t.close();
    rowsAffected_ = n;
}

void Query::open() {
    if (active_) return;
    const sql::Statement st = sql::parse(sql_);
    if (st.kind != sql::StatementKind::SelectCount)
        throw Error(code::InvalidParam,
                    {sql_, "an UPDATE gives no result: execute the query instead of opening it"});
    Table t;
    openOn(t, folder(), st.table, true);
    const Field& f = t.field(st.whereField);
    uint32_t count = 0;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next())
        if (!f.isNull()) ++count;
    t.close();
    fields_.clear();
    fields_.push_back(QueryField(st.resultName, count));
    active_ = true;
    // Clearing both flags positions the query on its only row.
    eof_ = bof_ = false;
}

void Query::close() {
    active_ = false;
    eof_ = bof_ = true;
    fields_.clear();
}

void Query::checkActive() const {
    if (!active_) throw Error(code::TableNotOpen, {"Query: " + sql_, "the query is not open"});
}

void Query::first() {
    checkActive();
    eof_ = bof_ = false;
}

void Query::next() {
    checkActive();
    // Moving past the single row sets eof.
    eof_ = true;
}

uint32_t Query::recordCount() const {
    checkActive();
    return 1;
}

const QueryField* Query::findField(std::string_view name) const {
    // Names are compared in cp1251 upper case, so the match ignores letter case.
    const std::string want = cp1251::upper(name);
    for (const auto& f : fields_)
        if (cp1251::upper(f.name()) == want) return &f;
    return nullptr;
}

const QueryField& Query::field(std::string_view name) const {
    checkActive();
    if (const QueryField* f = findField(name)) return *f;
    throw Error(code::InvalidFieldName, {"Query: " + sql_, "Field: " + std::string(name)});
}

const QueryField& Query::field(int fieldNo) const {
    checkActive();
    if (fieldNo < 0 || fieldNo >= fieldCount())
        throw Error(code::InvalidFieldName,
                    {"Query: " + sql_, "Field number " + std::to_string(fieldNo)});
    return fields_[static_cast<size_t>(fieldNo)];
}

}  // namespace dbe

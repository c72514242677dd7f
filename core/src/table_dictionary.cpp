/*
 * Holds the dictionary as formatted text lines and reads them back: AddTableDef writes each header
 * with its field count, TableDefs uses that count to group the following field lines under their
 * header, and the single-line readers pull each part out between its delimiters. MarkCreatedNow
 * adds the mark that HeaderCreatedNow and WasCreatedNow test. BuiltInTableDefs parses the built-in
 * entries once, and FindTableDef searches that list by table name.
 */
#include "table_dictionary.h"

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/formats.h"
#include "text_procedures.h"

namespace dk {
namespace {

// Accepts only a non-negative integer up to 65535 whose text has no leading or trailing blanks:
// "11" gives 11, while " 11", "-1" and "70000" raise InvalidConversion naming the whole line.
int parseCount(const std::string& text, std::string_view line) {
    const auto v = dbe::parseInteger(text);
    if (!v || *v < 0 || *v > 65535 || TrimText(text) != text)
        throw dbe::Error(dbe::code::InvalidConversion, {std::string(line)},
                         "'" + text + "' is not a valid integer value");
    return static_cast<int>(*v);
}

// The text inside the parentheses of a field line: "INT32(11,0)" gives "11,0".
std::string widthText(std::string_view line) {
    return ExtractBetween(line, '(', ')');
}

}  // namespace

std::optional<FieldType> FieldTypeFromWord(std::string_view word) {
    if (word == "CHAR") return FieldType::Char;
    if (word == "DATE") return FieldType::Date;
    if (word == "LOG") return FieldType::Log;
    if (word == "INT16") return FieldType::Int16;
    if (word == "INT32") return FieldType::Int32;
    if (word == "FLOAT") return FieldType::Float;
    return std::nullopt;
}

const char* FieldTypeWord(FieldType type) {
    switch (type) {
        case FieldType::Char:
            return "CHAR";
        case FieldType::Date:
            return "DATE";
        case FieldType::Log:
            return "LOG";
        case FieldType::Int16:
            return "INT16";
        case FieldType::Int32:
            return "INT32";
        case FieldType::Float:
            return "FLOAT";
    }
    return "";
}

// rfind cuts at the last dot only: "K7SOCR.DBF" gives K7SOCR, and a name without a dot is returned
// whole.
std::string TableDef::tableName() const {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string FormatListLine(std::string_view text) {
    return dbe::cp1251::upperLatin(TrimLeftText(text));
}

// Each header holds a file name with a dot, while a field line writes its decimals after a comma,
// so the dot tells the two apart.
bool IsHeaderLine(std::string_view line) {
    return line.find('.') != std::string_view::npos;
}
std::string HeaderCaption(std::string_view line) {
    return ExtractBetween(line, '#', '[');
}
std::string HeaderAlias(std::string_view line) {
    return ExtractBetween(line, '[', ']');
}
std::string HeaderFile(std::string_view line) {
    return ExtractBetween(line, '(', ')');
}
int HeaderCount(std::string_view line) {
    // AddTableDef writes the count as " $N " with a trailing blank, and that blank is the closing
    // delimiter read here: "... (KLSTR22.DBF) $2 " gives 2.
    return parseCount(ExtractBetween(line, '$', ' '), line);
}
bool HeaderCreatedNow(std::string_view line) {
    return line.find('!') != std::string_view::npos;
}
std::string FieldLineName(std::string_view line) {
    return ExtractBetween(line, '#', ' ');
}
std::string FieldLineTypeWord(std::string_view line) {
    return ExtractBetween(line, '^', '(');
}

int FieldLineWidth(std::string_view line) {
    const std::string w = widthText(line);
    // Without a comma, find returns npos and substr keeps the whole text, so "11" gives 11 and
    // "9,2" gives 9.
    return parseCount(w.substr(0, w.find(',')), line);
}

int FieldLineDecimals(std::string_view line) {
    const std::string w = widthText(line);
    const size_t comma = w.find(',');
    return comma == std::string::npos ? 0 : parseCount(w.substr(comma + 1), line);
}

FieldDef ParseFieldLine(std::string_view line) {
    FieldDef f;
    f.name = FieldLineName(line);
    const auto type = FieldTypeFromWord(FieldLineTypeWord(line));
    if (f.name.empty() || !type)
        throw dbe::Error(dbe::code::InvalidParam, {std::string(line)},
                         "Invalid field line in the table dictionary: " + std::string(line));
    f.type = *type;
    // parseCount raises InvalidConversion; it is raised again as InvalidParam so that every bad
    // field line reports the same code.
    try {
        f.width = FieldLineWidth(line);
        f.decimals = FieldLineDecimals(line);
    } catch (const dbe::Error&) {
        throw dbe::Error(dbe::code::InvalidParam, {std::string(line)},
                         "Invalid field width in the table dictionary: " + std::string(line));
    }
    return f;
}

void TableDictionary::AddTableDef(const std::vector<std::string>& texts) {
    if (texts.empty())
        throw dbe::Error(dbe::code::InvalidParam, {}, "A table definition needs a header text");
    // The count is every text after the header, so three texts give " $2 "; the trailing blank
    // closes the count for HeaderCount, and TableDefs relies on the count to know how many
    // following lines belong to this header.
    lines_.push_back(FormatListLine(texts[0]) + " $" + std::to_string(texts.size() - 1) + " ");
    for (size_t i = 1; i < texts.size(); ++i) lines_.push_back(FormatListLine(texts[i]));
}

const std::string& TableDictionary::line(size_t index) const {
    if (index >= lines_.size())
        throw dbe::Error(dbe::code::OutOfRange, {},
                         "List index out of bounds (" + std::to_string(index) + ")");
    return lines_[index];
}

void TableDictionary::MarkCreatedNow(size_t headerIndex) {
    // Called only for its bounds check, so an index past the end raises OutOfRange before anything
    // changes; the mark lands after the count's trailing blank.
    line(headerIndex);
    lines_[headerIndex] += " !";
}

bool TableDictionary::WasCreatedNow(std::string_view alias, std::string_view file) const {
    // Compared on the header's own alias and file, so that one file name that is a part of
    // another (KD32.DBF of XKD32.DBF) can never answer for it.
    const std::string a = dbe::cp1251::upperLatin(alias), f = dbe::cp1251::upperLatin(file);
    for (const auto& l : lines_)
        if (IsHeaderLine(l) && HeaderCreatedNow(l) && HeaderAlias(l) == a && HeaderFile(l) == f)
            return true;
    return false;
}

std::vector<TableDef> TableDictionary::TableDefs() const {
    std::vector<TableDef> defs;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& h = lines_[i];
        if (!IsHeaderLine(h))
            throw dbe::Error(dbe::code::InvalidParam, {h},
                             "Field line outside a table definition: " + h);
        TableDef def;
        def.caption = HeaderCaption(h);
        def.alias = HeaderAlias(h);
        def.file = HeaderFile(h);
        def.createdNow = HeaderCreatedNow(h);
        const int n = HeaderCount(h);
        // The lines left after the header number size - 1 - i: with 10 lines and the header at 7,
        // at most 2 field lines can follow.
        if (static_cast<size_t>(n) > lines_.size() - 1 - i)
            throw dbe::Error(dbe::code::InvalidParam, {h},
                             "Table definition without its field lines: " + h);
        for (int k = 1; k <= n; ++k) def.fields.push_back(ParseFieldLine(lines_[i + k]));
        // Skips the field lines just read; the loop's ++i then lands on the next header.
        i += n;
        defs.push_back(std::move(def));
    }
    return defs;
}

const std::vector<TableDef>& BuiltInTableDefs() {
    // Initialised once, on first use; it is built in a fresh dictionary, so no mark set in another
    // dictionary shows here.
    static const std::vector<TableDef> defs = [] {
        TableDictionary d;
        BuildTableDictionary(d);
        return d.TableDefs();
    }();
    return defs;
}

// Only Latin letters are raised, as FormatListLine stored the file; then the last extension is
// dropped, so "kd32.dbf" gives KD32. The pointer points into the static list and stays valid for
// the program's run.
const TableDef* FindTableDef(std::string_view tableName) {
    std::string name = dbe::cp1251::upperLatin(tableName);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    for (const auto& def : BuiltInTableDefs())
        if (def.tableName() == name) return &def;
    return nullptr;
}

}  // namespace dk

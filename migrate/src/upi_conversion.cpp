// ConvertUpi: the settings record of an earlier version into the one record of UPI32.
#include <array>

#include "converter.h"
#include "dbe/field.h"
#include "main_folder.h"

namespace migr {

namespace {

enum class Kind { Text, Integer, Logical };

// How a field of UPI32 gets its value.
enum class Rule {
    Copy,        // the source's field of the same name
    CopyFrom,    // copied from version code `from` on, else the fixed value below it
    CopyOrKeep,  // copied from version code `from` on, else left as it is
    Clear,       // empty
    Fixed,       // the fixed value, for every version
};

struct UpiField {
    const char* name;
    Kind kind;
    Rule rule;
    int from = 0;
    const char* fixedText = "";  // Text fixed values
    int fixedNumber = 0;         // Integer and Logical fixed values
};

// In the order the fields are set.
const std::array<UpiField, 35> kUpiFields{{
    {"NAORG", Kind::Text, Rule::Copy},
    {"TIPORG", Kind::Integer, Rule::Copy},
    {"INN", Kind::Text, Rule::Copy},
    {"KPP", Kind::Text, Rule::CopyFrom, kVersion30},
    {"AORG", Kind::Text, Rule::Copy},
    {"DOLJNOTP", Kind::Text, Rule::Copy},
    {"FIOBUX", Kind::Text, Rule::Copy},
    {"NAMEBUX", Kind::Text, Rule::Copy},
    {"OTCBUX", Kind::Text, Rule::Copy},
    {"TORG", Kind::Text, Rule::Copy},
    {"KOLSTR", Kind::Integer, Rule::Copy},
    {"OTSTUP", Kind::Integer, Rule::Copy},
    {"BEGINNMB", Kind::Integer, Rule::Copy},
    {"NMBPOS", Kind::Integer, Rule::Copy},
    {"COMMAND", Kind::Text, Rule::Copy},
    {"ERROR", Kind::Logical, Rule::Fixed, 0, "", 1},
    {"COUNTRYREZ", Kind::Text, Rule::Copy},
    {"GNI", Kind::Text, Rule::Copy},
    {"GNIADR", Kind::Text, Rule::Copy},
    {"GNITEL", Kind::Text, Rule::Copy},
    {"EXCFILE", Kind::Integer, Rule::CopyFrom, kVersion21},
    {"EXCEL", Kind::Integer, Rule::CopyFrom, kVersion21},
    {"AUTOADR", Kind::Text, Rule::CopyOrKeep, kVersion23},
    {"CALC", Kind::Text, Rule::CopyFrom, kVersion24, "000000000000"},
    {"EDIT4INSTR", Kind::Text, Rule::CopyFrom, kVersion24, "0"},
    {"REESTRNMB", Kind::Integer, Rule::Fixed},
    {"FIOBOSS", Kind::Text, Rule::Clear},
    {"FIOGLBUH", Kind::Text, Rule::Clear},
    {"DOLJNTEST1", Kind::Text, Rule::Clear},
    {"FIOTEST1", Kind::Text, Rule::Clear},
    {"DOLJNTEST2", Kind::Text, Rule::Clear},
    {"FIOTEST2", Kind::Text, Rule::Clear},
    {"GODSVED", Kind::Text, Rule::Fixed, 0, "1999"},
    {"NOMOUT", Kind::Integer, Rule::Fixed},
    {"REPETE", Kind::Logical, Rule::Fixed, 0, "", 1},
}};

void setFixed(dbe::Field& f, const UpiField& d) {
    if (d.kind == Kind::Logical)
        f.setAsBoolean(d.fixedNumber != 0);
    else if (d.kind == Kind::Integer)
        f.setAsInteger(d.fixedNumber);
    else if (*d.fixedText)
        f.setAsString(d.fixedText);
    else
        f.clear();
}

}  // namespace

bool Converter::ConvertUpi(const std::string& oldTable) {
    if (!sourceFound("\\BASE\\" + oldTable + ".dbf")) return false;
    TablesCloser closer(t_);

    dbe::Table& src = t_.tbOld;
    src.close();
    src.setDatabaseName(kDataAlias);
    src.setTableName(oldTable);
    src.setIndexName("");
    src.open();
    src.first();

    dbe::Table& dst = t_.tbNew;
    dst.close();
    dst.setDatabaseName(kDataAlias);
    dst.setTableName("UPI32");
    dst.setIndexName("");
    dst.open();
    // Every field read or written is looked up before the record is touched, so that a
    // field missing on either side leaves UPI32 as it was.
    for (const UpiField& d : kUpiFields) {
        dst.field(d.name);
        const bool copies = d.rule == Rule::Copy ||
                            ((d.rule == Rule::CopyFrom || d.rule == Rule::CopyOrKeep) &&
                             ctx_.version >= d.from);
        if (copies) src.field(d.name);
    }

    dst.first();
    if (dst.isEmpty())
        dst.append();
    else
        dst.edit();
    for (const UpiField& d : kUpiFields) {
        dbe::Field& f = dst.field(d.name);
        switch (d.rule) {
            case Rule::Copy:
                break;
            case Rule::CopyFrom:
                if (ctx_.version < d.from) {
                    setFixed(f, d);
                    continue;
                }
                break;
            case Rule::CopyOrKeep:
                if (ctx_.version < d.from) continue;
                break;
            case Rule::Clear:
                f.clear();
                continue;
            case Rule::Fixed:
                setFixed(f, d);
                continue;
        }
        const dbe::Field& s = src.field(d.name);
        if (d.kind == Kind::Integer)
            f.setAsInteger(s.isNull() ? 0 : s.asInteger());
        else
            f.setAsString(s.asString());
    }
    dst.post();

    src.close();
    dst.close();
    return true;
}

}  // namespace migr

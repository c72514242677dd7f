#include "flag_ops.h"

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/table.h"

namespace dksvc {

namespace {

const ReferenceBook kBooks[] = {
    {"Kldoc30", "CODEX", "CODE", "NAMEM", " - Документы, удостоверяющие личность"},
    {"KLDOX31", "KODX", "KOD", "NAME", " - Виды доходов"},
    {"Klvic30", "KODX", "KOD", "NAME", " - Виды вычетов"},
};

// Returns to the remembered record and lets the controls follow again, however the walk
// ended.
class KeepPosition {
  public:
    explicit KeepPosition(dbe::Table& t) : t_(t), at_(t.bookmark()) { t_.disableControls(); }
    ~KeepPosition() {
        try {
            if (t_.active() && at_.valid()) t_.gotoBookmark(at_);
        } catch (const dbe::Error&) {
            // the remembered record is gone: the table stays where the walk left it
        }
        if (t_.active()) t_.freeBookmark(at_);
        t_.enableControls();
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

  private:
    dbe::Table& t_;
    dbe::Bookmark at_;
};

}  // namespace

const ReferenceBook& ReferenceBookOf(int mode) {
    if (mode < 0 || mode > 2)
        throw dbe::Error(dbe::code::InvalidParam, {"reference book mode " + std::to_string(mode)});
    return kBooks[mode];
}

std::string ReferenceBookCaption(int mode) {
    return dbe::cp1251::fromUtf8(std::string("Справочник") + ReferenceBookOf(mode).suffixUtf8);
}

std::string UsedMark(bool used) { return used ? "*****" : "     "; }

void ToggleFlag(dbe::Table& table, std::string_view field) {
    if (table.isEmpty()) return;  // editing an empty table would append a record
    table.edit();
    dbe::Field& f = table.field(field);
    f.setAsBoolean(!f.asBoolean());
    table.post();
}

void SetAllFlags(dbe::Table& table, std::string_view field, bool value) {
    {
        KeepPosition keep(table);
        dbe::Field& f = table.field(field);
        for (table.first(); !table.eof() && !table.isEmpty(); table.next()) {
            table.edit();
            f.setAsBoolean(value);
            table.post();
        }
    }
    table.refresh();
}

}  // namespace dksvc

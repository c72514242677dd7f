// The fields an inclusion run copies from a duplicate row into the record it writes, found
// by name once, when the run begins, and copied for every row carried out.
#pragma once

#include <span>
#include <vector>

namespace dbe {
class Field;
class Table;
}

namespace dkimp {

enum class CopyAs { Text, Number, Logical, Date };

struct CopiedField {
    const char* name;
    CopyAs as;
};

class FieldCopies {
  public:
    FieldCopies() = default;
    // Both tables open; a field either lacks is the engine's InvalidFieldName.
    FieldCopies(dbe::Table& from, dbe::Table& to, std::span<const CopiedField> fields);

    // The current row's values into the current record: texts as they are, a blank number as
    // 0, a blank logical as false, and a date only when the row holds one (the record keeps
    // its own otherwise).
    void copy() const;
    // Whether the current record holds what copy() would write from the current row.
    bool matches() const;

  private:
    struct Pair {
        const dbe::Field* from;
        dbe::Field* to;
        CopyAs as;
    };
    std::vector<Pair> pairs_;
};

}  // namespace dkimp

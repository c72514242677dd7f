/*
 * Pairs each named field of a source table with the same-named field of a target table once, at
 * construction. copy and matches then go through these pairs, converting each value by its CopyAs
 * kind. Both tables must stand on the wanted row before either call.
 */
#include "field_copies.h"

#include "dbe/table.h"

namespace dkimp {

FieldCopies::FieldCopies(dbe::Table& from, dbe::Table& to, std::span<const CopiedField> fields) {
    // A failing field lookup propagates out of the constructor, so no partly built object remains.
    for (const CopiedField& f : fields) pairs_.push_back({&from.field(f.name), &to.field(f.name), f.as});
}

void FieldCopies::copy() const {
    for (const Pair& p : pairs_) {
        switch (p.as) {
            case CopyAs::Text: p.to->setAsString(p.from->asString()); break;
            case CopyAs::Number: p.to->setAsFloat(p.from->asFloat()); break;
            case CopyAs::Logical: p.to->setAsBoolean(p.from->asBoolean()); break;
            case CopyAs::Date:
                // A null source date writes nothing, so the target keeps the date it held.
                if (!p.from->isNull()) p.to->setAsDate(p.from->asDate());
                break;
        }
    }
}

bool FieldCopies::matches() const {
    for (const Pair& p : pairs_) {
        bool same = true;
        switch (p.as) {
            case CopyAs::Text: same = p.to->asString() == p.from->asString(); break;
            case CopyAs::Number: same = p.to->asFloat() == p.from->asFloat(); break;
            case CopyAs::Logical: same = p.to->asBoolean() == p.from->asBoolean(); break;
            // A null source date matches any target date, because copy() writes nothing in that
            // case.
            case CopyAs::Date: same = p.from->isNull() || p.to->asDate() == p.from->asDate(); break;
        }
        // The check stops at the first pair that differs.
        if (!same) return false;
    }
    return true;
}

}  // namespace dkimp

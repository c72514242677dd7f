/*
 * Carries out the marked rows of the duplicate table into the person list. Run suspends the
 * duplicate table's controls, resolves the copied field pairs once, then walks the duplicate rows
 * and calls carryOut for each one. carryOut reads the INCL mark. A replacement edits the list row
 * that has the duplicate's NOM; an addition appends a row under a fresh number. It then copies the
 * fields and posts, returning true only when a row was written.
 */
#include "person_inclusion.h"

#include "dbe/table.h"
#include "duplicate_marks.h"
#include "duplicate_walk.h"
#include "field_copies.h"
#include "numbering.h"
#include "text_procedures.h"

namespace dkimp {
namespace {

// The fields a carried-out row writes, in this order; NOM is never copied.
constexpr CopiedField kFields[] = {
    {"FAM", CopyAs::Text},      {"NAME", CopyAs::Text},      {"OTC", CopyAs::Text},
    {"INNFL", CopyAs::Text},    {"GNI", CopyAs::Text},       {"DKOD", CopyAs::Text},
    {"ISSPRAV", CopyAs::Logical}, {"DNOM", CopyAs::Text},    {"DATEROG", CopyAs::Date},
    {"JOBSTATUS", CopyAs::Text}, {"STATUS", CopyAs::Text},   {"STRCODE", CopyAs::Text},
    {"ADRES", CopyAs::Text},    {"ISKART", CopyAs::Logical}, {"DOLJN", CopyAs::Text},
    {"DATADOLJN", CopyAs::Date}, {"TABNMB", CopyAs::Text},
};

}  // namespace

PersonInclusion::PersonInclusion(RunHost& host, dbe::Table& duplicates, dbe::Table& list)
    : host_(host), duplicates_(duplicates), list_(list) {}

void PersonInclusion::Run() {
    dbe::ControlsOff suspended(duplicates_);  // resumed after an error too
    // Built per run so that the field lookups for the duplicate and list tables happen once, not
    // once per row.
    copies_ = FieldCopies(duplicates_, list_, kFields);
    WalkDuplicateRows(host_, duplicates_, [this] { return carryOut(); });
}

bool PersonInclusion::carryOut() {
    const std::string mark = duplicates_.field("INCL").asString();
    if (dk::IsBlank(mark)) return false;
    const Mark m = MarkOf(mark);
    if (m == Mark::None) return false;
    // A replacement whose NOM has no row in the list is skipped and keeps its mark, so nothing is
    // added in its place.
    if (m == Mark::Replace && !list_.findKey({duplicates_.field("NOM").asString()})) return false;
    // From the edit or append on, an error cancels the record before it passes on.
    try {
        if (m == Mark::Replace) {
            list_.edit();
        } else {
            // The added person gets a number from NewPersonNom. The duplicate's own NOM is never
            // written, since kFields leaves it out.
            const double nom = NewPersonNom(list_);
            list_.append();
            list_.field("NOM").setAsFloat(nom);
        }
        copies_.copy();
        list_.post();
    } catch (...) {
        // NewPersonNom can fail before any edit or append, leaving the list in Browse with nothing
        // to cancel.
        if (list_.state() != dbe::TableState::Browse) list_.cancel();
        throw;
    }
    return true;
}

}  // namespace dkimp

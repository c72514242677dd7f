// The walk of both inclusion runs over the rows of a duplicate table: the gauge counts every
// row, a row that has been carried out is deleted (the table then stands on the row after it),
// any other row is passed over, and the message loop runs after each row, so that the stop
// button acts between rows. At the end: "! Готово !" when no stop was asked for, else the
// notice that the user stopped the run; then the table goes back to its first row.
#pragma once

#include <functional>

#include "run_host.h"

namespace dbe {
class Table;
}

namespace dkimp {

// carryOut: does the row the table stands on and tells whether it did; an error passes on. It
// may delete other rows as well.
void WalkDuplicateRows(RunHost& host, dbe::Table& rows, const std::function<bool()>& carryOut);

}  // namespace dkimp

// The KLADR job: imports the records of the chosen regions from the classifier files
// kladr.dbf and street.dbf into the address books K2RAI to K6DOM (adding the abbreviations
// it meets to K7SOCR), or removes the chosen regions' records from them. The chosen regions
// are the K1REG records whose YES2INS is true.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job_host.h"
#include "table_operations.h"

namespace dbe {
class Table;
}

namespace dksvc {

class KladrJob {
  public:
    // regions and abbreviations: the data module's open table objects on K1REG and K7SOCR
    // (tbReg, tbTip); the job reads and writes through them, and packs K7SOCR through
    // abbreviations, so no other object of the program may hold that table open.
    KladrJob(JobHost& host, TableOperations operations, dbe::Table& regions, dbe::Table& abbreviations);
    // folder: the classifier's folder (a database name of folder type); blank for a removal.
    // streets: street.dbf is imported as well. Raises the engine's error where one ends the
    // job; whatever ends it, a source file's index flag that it cleared is set again and the
    // index list is freed.
    void run(std::string_view folder, bool streets);

  private:
    JobHost& host_;
    TableOperations ops_;
    dbe::Table& regions_;
    dbe::Table& abbreviations_;
};

// The code of a new K7SOCR record, given every code the table holds: after the greatest code
// in CODE order that is a whole number (codes that are not are passed over; none: 0), the
// first number not taken, zero-filled to three digits. dbe::Error MaxValue when that would
// need four.
std::string NextAbbreviationCode(const std::vector<std::string>& codes);

}  // namespace dksvc

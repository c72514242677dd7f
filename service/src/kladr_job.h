// The KLADR job: imports the records of the chosen regions from the classifier files
// kladr.dbf and street.dbf into the address books K2RAI to K6DOM (adding the abbreviations
// it meets to K7SOCR), or removes the chosen regions' records from them. The chosen regions
// are the K1REG records whose YES2INS is true.
#pragma once

#include <string>
#include <string_view>

#include "job_host.h"
#include "table_operations.h"

namespace dksvc {

class KladrJob {
  public:
    KladrJob(JobHost& host, TableOperations operations);
    // folder: the classifier's folder (a database name of folder type); blank for a removal.
    // streets: street.dbf is imported as well. Raises the engine's error where one ends the
    // job; whatever ends it, a source file's index flag that it cleared is set again and the
    // index list is freed.
    void run(std::string_view folder, bool streets);

  private:
    JobHost& host_;
    TableOperations ops_;
};

// The K7SOCR code after code (read as a number, 0 when it is none), three digits; dbe::Error
// MaxValue when it would need four.
std::string NextAbbreviationCode(std::string_view code);

}  // namespace dksvc

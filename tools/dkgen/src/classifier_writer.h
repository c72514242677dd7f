// A synthetic KLADR classifier: kladr.dbf (regions, districts, towns, settlements) and
// street.dbf (streets, and "ДОМ" records of house numbers among them) with the fields of the
// national files, Cyrillic names and abbreviations, for the regions 01 to 89 of dkgen's
// K1REG. The same options give the same files.
#pragma once

#include <cstdint>
#include <string>

namespace dkgen {

struct ClassifierOptions {
    uint64_t seed = 1;
    uint64_t kladrRecords = 2000;    // kladr.dbf, the region records included
    uint64_t streetRecords = 10000;  // street.dbf, houses included
    int regions = 89;                // the first regions, 01 up to 89
};

struct ClassifierCounts {
    uint64_t kladr = 0, street = 0;
};

// Writes kladr.dbf and street.dbf into folder (created when missing; existing files are
// replaced). Records are spread evenly over the regions, each region's records together in
// code order as in the national files. std::invalid_argument for regions outside 1 to 89.
ClassifierCounts WriteClassifier(const std::string& folder, const ClassifierOptions& options);

}  // namespace dkgen

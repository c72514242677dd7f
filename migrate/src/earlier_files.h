// The files of an earlier version that a completed migration may delete, and their deletion.
#pragma once

#include <string>
#include <vector>

namespace migr {

// The entries below the main folder (written with backslashes) deleted when the box is
// ticked, in their order.
const std::vector<std::string>& EarlierFiles(int version);
// The entries deleted after every completed chain of the version, ticked or not.
const std::vector<std::string>& AlwaysDeletedFiles(int version);

// Deletes the one regular file named by the main folder and the entry (letter case
// ignored); anything else there (a folder, a link, nothing) is left alone. No error is
// reported; true when a file was deleted.
bool DeleteEarlierFile(const std::string& mainFolder, const std::string& entry);

// What a completed chain deletes: the version's list when the box is ticked, then the
// entries deleted ticked or not.
void DeleteAfterChain(const std::string& mainFolder, int version, bool ticked);

}  // namespace migr

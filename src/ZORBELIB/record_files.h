#pragma once

#include <string>
#include <vector>

namespace Corrobane {

// Solution records of the coordination files: doubles of 8 bytes each in
// little-endian order, records back to back, no header. Only the standard
// library is used here, so the external programs build this file too.

// Writes count doubles to path + ".help", then renames that file to path without replacing an existing
// path (the rename's outcome is not checked); false when the temporary file cannot be opened.
bool writeDoublesFile(const double values[], long long count, const std::string& path);

// Appends every complete record of recordLength doubles in the file to out (a trailing partial record is
// ignored); false when the file cannot be opened or read or holds no complete record.
bool readDoubleRecords(std::vector<std::vector<double>>& out, long long recordLength, const std::string& path);

// Replaces path by the records at once: they are written to path + ".part", which is then renamed over
// path; false when that file cannot be written or renamed.
bool replaceDoubleRecords(const std::vector<std::vector<double>>& records, const std::string& path);

// Renames from to to unless to exists; false when it exists or the rename fails.
bool renameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace Corrobane

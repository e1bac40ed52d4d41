#pragma once

#include <string>

namespace Corrobane {

// The value of an environment variable, empty when it is unset.
std::string getEnvString(const char* name);

// Creates the folder (not its parents) when it does not exist; failures raise std::filesystem::filesystem_error.
void createDirectoryIfMissing(const std::string& path);

// Removes every entry of the folder with everything below it; failures raise std::filesystem::filesystem_error.
void clearDirectory(const std::string& path);

// Removes the folder with everything below it; failures are ignored.
void removeDirectoryQuietly(const std::string& path);

// Decimal text of value, with a leading minus sign for negatives.
std::string intToString(long long value);

// The folders and files through which the processes of one run exchange
// solutions. Every name is joined with the platform's separator; the texts
// grow with the install path (no length limit).
struct CoordinationPaths {
    // No paths: a search that does not coordinate.
    CoordinationPaths() = default;
    // Builds every path of the search `searchNumber` of environment envID in run runID, for process processID.
    CoordinationPaths(const std::string& installPath, int runID, int envID, int searchNumber, int processID);

    std::string installPath;      // the value of VektonPath
    std::string tmpRoot;          // <install>/tmp/
    std::string runFolder;        // <tmp root><runID>
    std::string searchDirectory;  // <run folder>/VektonLS_<envID>_<searchNumber>
    std::string outPath;          // <search folder>/out_<processID>.file: this process's best, one record
    std::string inPath;           // <search folder>/in.file: the records gathered from all processes
    std::string pruningProgram;   // <install>/bin/trell.exe
    std::string collectorProgram; // <install>/bin/gorv.exe
};

}  // namespace Corrobane

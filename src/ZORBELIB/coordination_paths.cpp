// Coordination folders and the file-system calls that prepare them. Paths are
// texts joined with the platform's separator, so "tmp", "VektonLS_1_1",
// "out_2.file" and the program names are the same on every platform.
#include "ZORBELIB/coordination_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Corrobane {

namespace fs = std::filesystem;

namespace {

const std::string separator(1, static_cast<char>(fs::path::preferred_separator));

}  // namespace

std::string getEnvString(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

void createDirectoryIfMissing(const std::string& path) {
    if (!fs::exists(path)) fs::create_directory(path);
}

void clearDirectory(const std::string& path) {
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) fs::remove_all(entry.path());
}

void removeDirectoryQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string intToString(long long value) { return std::to_string(value); }

CoordinationPaths::CoordinationPaths(const std::string& install, int runID, int envID, int searchNumber,
                                     int processID)
    : installPath(install),
      tmpRoot(install + separator + "tmp" + separator),
      runFolder(tmpRoot + intToString(runID)),
      searchDirectory(runFolder + separator + "VektonLS_" + intToString(envID) + "_" + intToString(searchNumber)),
      outPath(searchDirectory + separator + "out_" + intToString(processID) + ".file"),
      inPath(searchDirectory + separator + "in.file"),
      pruningProgram(install + separator + "bin" + separator + "trell.exe"),
      collectorProgram(install + separator + "bin" + separator + "gorv.exe") {}

}  // namespace Corrobane

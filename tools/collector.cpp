// The collector of a coordinated search (installed as bin/gorv.exe):
//
//     gorv.exe <search folder> <in file> <n> <seconds>
//
// Gathers the out files that the processes publish in the search folder
// (out_<process>.file, whole records of n + 3 doubles) into the in file until
// it is terminated, or on its own once the run's seconds and a grace period
// have passed. Each out file is read and then removed, which lets its process
// publish the next one (a process never replaces an existing out file). Every
// gathered record gets a new id, unique within the in file; a record whose
// values are already there is dropped, and the pool keeps the best records
// only. The in file is always replaced as a whole, so readers see whole files.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ZORBELIB/record_files.h"
#include "record_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t poolLimit = 64;
constexpr double graceSeconds = 5;
constexpr auto pollInterval = std::chrono::milliseconds(20);

bool isOutFile(const std::string& name) {
    const std::string prefix = "out_";
    const std::string suffix = ".file";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Moves the records of every out file of the folder into the pool; returns whether the pool changed.
bool gather(const std::string& folder, Tools::RecordPool& pool, double& nextId) {
    bool changed = false;
    std::error_code failed;
    fs::directory_iterator entries(folder, failed);
    if (failed) return false;
    std::vector<fs::path> outFiles;
    for (const fs::directory_entry& entry : entries)
        if (isOutFile(entry.path().filename().string())) outFiles.push_back(entry.path());
    for (const fs::path& path : outFiles) {
        std::vector<std::vector<double>> records;
        Corrobane::readDoubleRecords(records, pool.recordLength(), path.string());
        fs::remove(path, failed);
        for (std::vector<double>& record : records) {
            record[0] = nextId;
            if (pool.add(record)) {
                nextId += 1;
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: gorv.exe <search folder> <in file> <n> <seconds>\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string inPath = argv[2];
    const long long n = Tools::parseCount(argv[3], -1);
    const long long seconds = Tools::parseCount(argv[4], -1);
    if (n < 0 || seconds < 0) {
        std::cerr << "gorv.exe: <n> and <seconds> must be whole numbers that are not negative\n";
        return 2;
    }

    Tools::RecordPool pool(n);
    std::vector<std::vector<double>> held;
    Corrobane::readDoubleRecords(held, pool.recordLength(), inPath);
    for (const std::vector<double>& record : held) pool.add(record);
    double nextId = pool.nextId();

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + graceSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (gather(folder, pool, nextId)) {
            pool.keepBest(poolLimit);
            Corrobane::replaceDoubleRecords(pool.records(), inPath);
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return 0;
}

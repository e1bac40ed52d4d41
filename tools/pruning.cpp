// The pruning program of a coordinated search (installed as bin/trell.exe):
//
//     trell.exe <in file> <n>
//
// Reduces the in file, before a run starts, to the records worth keeping: a
// record whose values repeat an earlier one goes, and of the rest only the
// best (feasible before infeasible, then by objective or by violation) stay,
// in their order and with their ids. A missing or empty in file is left as it is.
#include <iostream>
#include <string>
#include <vector>

#include "ZORBELIB/record_files.h"
#include "record_pool.h"

namespace {

constexpr std::size_t keptRecords = 16;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: trell.exe <in file> <n>\n";
        return 2;
    }
    const std::string inPath = argv[1];
    const long long n = Tools::parseCount(argv[2], -1);
    if (n < 0) {
        std::cerr << "trell.exe: <n> must be a whole number that is not negative\n";
        return 2;
    }
    Tools::RecordPool pool(n);
    std::vector<std::vector<double>> records;
    if (!Corrobane::readDoubleRecords(records, pool.recordLength(), inPath)) return 0;
    for (const std::vector<double>& record : records) pool.add(record);
    pool.keepBest(keptRecords);
    if (pool.records().size() == records.size()) return 0;
    return Corrobane::replaceDoubleRecords(pool.records(), inPath) ? 0 : 1;
}

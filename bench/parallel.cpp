// Coordinated processes against independent ones: four processes solve one
// hard 0-1 knapsack (1000 items, values strongly correlated with weights)
// for the same time, once sharing their best solutions through the
// coordination files and the collector, once each on its own with the same
// seeds. The program starts the processes itself: run with arguments it is
// one worker. The optimum comes from the dynamic programme over capacities.
//
//     zentrivox_bench_parallel [seconds per run, default 3]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <boost/process.hpp>

#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "bench_support.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

constexpr int items = 1000;
constexpr int processes = 4;
constexpr int repetitions = 5;

struct Knapsack {
    std::vector<long long> weight, value;
    long long capacity = 0;
};

Knapsack instance() {
    bench::FastRandom random(47);
    Knapsack k;
    long long total = 0;
    for (int i = 0; i < items; ++i) {
        k.weight.push_back(100 + static_cast<long long>(random.below(901)));
        k.value.push_back(k.weight.back() + 100);
        total += k.weight.back();
    }
    k.capacity = total / 2;
    return k;
}

long long optimum(const Knapsack& k) {
    std::vector<long long> best(static_cast<std::size_t>(k.capacity) + 1, 0);
    for (int i = 0; i < items; ++i)
        for (long long c = k.capacity; c >= k.weight[i]; --c) best[c] = std::max(best[c], best[c - k.weight[i]] + k.value[i]);
    return best[k.capacity];
}

// One worker: builds the knapsack in an environment with the given process
// id (-1: on its own), solves it and prints "RESULT <objective>".
int work(int processID, int runID, int seed, double seconds) {
    const Knapsack k = instance();
    Env env(processID, runID, false);
    env.seed(seed);
    env.coordinationInterval = 0.25;
    std::vector<TermWrapper*> weights, values;
    for (int i = 0; i < items; ++i) {
        TermWrapper* x = env.makeVariable(Vekton_Impl::ordinalKind, 0, 1, false, 0);
        weights.push_back(env.aggregate(Vekton::Product, {x, env.makeConstant(Value(k.weight[i], 0))}));
        values.push_back(env.aggregate(Vekton::Product, {x, env.makeConstant(Value(k.value[i], 0))}));
    }
    env.enforceLeq(env.aggregate(Vekton::Sum, weights), env.makeConstant(Value(k.capacity, 0)), "capacity");
    env.objective = env.aggregate(Vekton::Sum, values);
    std::ostringstream discarded;
    std::streambuf* const saved = std::cout.rdbuf(discarded.rdbuf());
    const double reached = env.optimize(seconds, Value(1e20, 0), true);
    std::cout.rdbuf(saved);
    const bool feasible = env.status != Vekton::infeasibleSolution;
    std::cout << "RESULT " << (feasible ? reached : 0.0) << std::endl;
    return 0;
}

// Starts the four workers of one run at once and returns the best objective.
double runFour(const fs::path& self, bool coordinated, int runID, int repetition, double seconds,
               const fs::path& vektonPath) {
    std::vector<bp::ipstream> outputs(processes);
    std::vector<bp::child> workers;
    bp::environment environment = boost::this_process::environment();
    environment["VektonPath"] = vektonPath.string();
    for (int p = 0; p < processes; ++p) {
        // Independent runs take the seeds the coordinated ones start from.
        const int seed = 1000 * repetition + 1 + (coordinated ? 0 : 7 * p);
        const std::vector<std::string> args = {"--worker", std::to_string(coordinated ? p : -1),
                                               std::to_string(runID), std::to_string(seed), std::to_string(seconds)};
        workers.emplace_back(bp::exe = self.string(), bp::args = args, bp::std_out > outputs[p], environment);
    }
    double best = 0;
    for (int p = 0; p < processes; ++p) {
        // Read up to the result only: a collector left running keeps the pipe open.
        std::string line;
        while (std::getline(outputs[p], line))
            if (line.rfind("RESULT ", 0) == 0) {
                best = std::max(best, std::stod(line.substr(7)));
                break;
            }
        workers[p].wait();
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--worker")
        return work(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path vektonPath = fs::temp_directory_path() / ("zentrivox_bench_parallel_" + std::to_string(::getpid()));
    fs::create_directories(vektonPath / "bin");
    for (const char* program : {"gorv.exe", "trell.exe"})
        fs::copy_file(fs::path(ZENTRIVOX_TOOLS_DIR) / program, vektonPath / "bin" / program,
                      fs::copy_options::overwrite_existing);

    const long long best = optimum(instance());
    bench::Table table({"repetition", "coordinated (4 processes)", "best of 4 independent", "optimum",
                        "gap % coordinated", "gap % independent"});
    for (int r = 0; r < repetitions; ++r) {
        const double together = runFour(self, true, 100 + r, r, seconds, vektonPath);
        const double alone = runFour(self, false, 200 + r, r, seconds, vektonPath);
        const auto gap = [best](double x) { return bench::fixed(100.0 * (best - x) / best, 3); };
        table.add({std::to_string(r + 1), bench::fmt(together, 8), bench::fmt(alone, 8), std::to_string(best),
                   gap(together), gap(alone)});
    }
    std::error_code ignored;
    fs::remove_all(vektonPath, ignored);
    std::printf("Parallel: 0-1 knapsack of %d items, %d processes for %.1f s per run, %d repetitions.\n\n", items,
                processes, seconds, repetitions);
    table.print();
    return 0;
}

#pragma once

#include <cstddef>
#include <vector>

namespace Vekton_Impl {

class Term;

// What one solver run of a linear program reported, as the program writes it
// to its outputs: the status code, the objective, and the column and row
// values and duals where the run gave a primal or a dual solution.
struct LpOutcome {
    long long status = -1;                  // 1 optimal, 0 infeasible, 2 unbounded, -1 any other
    double objective = 0;                   // the objective; read only while the status is 1
    bool primal = false;                    // columnValues and rowValues hold a primal solution
    bool dual = false;                      // columnDuals and rowDuals hold a dual solution
    const double* columnValues = nullptr;   // n entries
    const double* columnDuals = nullptr;    // n entries
    const double* rowValues = nullptr;      // m entries
    const double* rowDuals = nullptr;       // m entries
};

// The last solver run of a linear program in each future: the values its
// inputs held and the outcome. A program evaluated over the futures whose
// inputs in a future hold the values of its last run there takes that
// outcome instead of running the solver again, so a program is solved again
// only in the futures where its inputs moved since. Inputs that never move
// (constants) are not kept. A run kept for a future always holds the
// outcome of those input values: an outcome depends on them alone.
class FutureSolutions {
public:
    // Most bytes one program's runs take; a program that needs more keeps none.
    static constexpr std::size_t mostBytes = std::size_t{32} << 20;

    // The number of futures the table was sized for (0 before the first sizing).
    int futures() const { return futureCount; }
    // Sizes the table for `futures` futures of a program over the `count`
    // terms at `inputs` with n columns and m rows, forgetting every run; it
    // keeps none when that takes more than mostBytes.
    void size(int futures, Term* const* inputs, std::size_t count, int n, int m);
    // True, with `outcome` pointing into the table, when a run is kept for
    // `future` and the inputs hold the values it was made with.
    bool recall(int future, LpOutcome& outcome) const;
    // Keeps `outcome` as the last run in `future`, with the inputs' values now.
    void keep(int future, const LpOutcome& outcome);
    // Forgets every run kept.
    void forget();

private:
    // What a future's entry holds besides its numbers.
    struct Entry {
        signed char status = 0;
        bool primal = false;
        bool dual = false;
        bool kept = false;  // a run is kept for the future
    };
    // The numbers of future f: the inputs' values, the objective, the column
    // values and duals, the row values and duals.
    double* numbersOf(int future) { return &numbers[static_cast<std::size_t>(future) * stride]; }
    const double* numbersOf(int future) const { return &numbers[static_cast<std::size_t>(future) * stride]; }

    int futureCount = 0;
    int columns = 0;
    int rows = 0;
    std::size_t stride = 0;             // numbers per future
    std::vector<const Term*> varying;   // the inputs that may move, in input order
    std::vector<Entry> entries;         // by future; empty when the program keeps no runs
    std::vector<double> numbers;        // by future, `stride` each
};

}  // namespace Vekton_Impl

#pragma once

#include <cstddef>
#include <cstdint>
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
// inputs in a future hold the values of a run kept there, or kept for
// another future, takes that outcome instead of running the solver again,
// so a program is solved again only for input values it holds in no future
// (futures of data that repeat share their runs). Inputs that never move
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
    // True, with `outcome` pointing into the table, when the inputs hold the
    // values of the run kept for `future` or of one kept for another future;
    // the latter is then kept for `future` too.
    bool recall(int future, LpOutcome& outcome);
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
    // An empty slot of `index`.
    static constexpr int none = -1;

    // The numbers of future f: the inputs' values, the objective, the column
    // values and duals, the row values and duals.
    double* numbersOf(int future) { return &numbers[static_cast<std::size_t>(future) * stride]; }
    const double* numbersOf(int future) const { return &numbers[static_cast<std::size_t>(future) * stride]; }
    // Reads the inputs' values into `now`.
    void readInputs();
    // True when a run is kept for `future` with the values `now` holds.
    bool matches(int future) const;
    // The first slot of `index` to look at for the input values at `values`.
    std::size_t slotOf(const double* values) const;
    // Enters `future` in `index` under the input values of its kept run.
    void enter(int future);
    // Enters every future with a kept run afresh, dropping the slots of runs replaced since.
    void reindex();
    // Points `outcome` into the run kept for `future`.
    void read(int future, LpOutcome& outcome) const;

    int futureCount = 0;
    int columns = 0;
    int rows = 0;
    std::size_t stride = 0;             // numbers per future
    std::vector<const Term*> varying;   // the inputs that may move, in input order
    std::vector<double> now;            // their values, as readInputs last read them
    std::vector<Entry> entries;         // by future; empty when the program keeps no runs
    std::vector<double> numbers;        // by future, `stride` each
    // The futures by the input values of their kept runs, open addressing
    // (a power of two of slots, at least four times the futures, so that a
    // reindex comes after as many entries as it reads); a slot may name
    // a future whose run was replaced since, which a lookup tells by
    // comparing the values themselves.
    std::vector<int> index;
    std::size_t entered = 0;            // slots filled since the last reindex
};

}  // namespace Vekton_Impl

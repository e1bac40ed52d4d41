#include "structures/future_solutions.h"

#include <algorithm>
#include <cstring>

#include "core/term.h"

namespace Vekton_Impl {

namespace {

// True when two numbers have the same bits: a NaN equals itself, 0 differs from -0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void FutureSolutions::size(int futures, Term* const* inputs, std::size_t count, int n, int m) {
    futureCount = futures;
    columns = n;
    rows = m;
    varying.clear();
    // A constant's list of consumers is closed: it never moves.
    for (std::size_t k = 0; k < count; ++k)
        if (inputs[k]->dependents) varying.push_back(inputs[k]);
    stride = varying.size() + 1 + 2 * static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(m);
    const std::size_t bytes = static_cast<std::size_t>(futures) * (stride * sizeof(double) + sizeof(Entry));
    entries.clear();
    numbers.clear();
    if (bytes > mostBytes) {
        entries.shrink_to_fit();
        numbers.shrink_to_fit();
        return;
    }
    entries.resize(static_cast<std::size_t>(futures));
    numbers.resize(static_cast<std::size_t>(futures) * stride);
}

bool FutureSolutions::recall(int future, LpOutcome& outcome) const {
    if (future < 0 || static_cast<std::size_t>(future) >= entries.size()) return false;
    const Entry& entry = entries[static_cast<std::size_t>(future)];
    if (!entry.kept) return false;
    const double* held = numbersOf(future);
    for (std::size_t i = 0; i < varying.size(); ++i)
        if (!sameBits(held[i], varying[i]->current.toDouble())) return false;
    const double* results = held + varying.size();
    outcome.status = entry.status;
    outcome.primal = entry.primal;
    outcome.dual = entry.dual;
    outcome.objective = results[0];
    outcome.columnValues = results + 1;
    outcome.columnDuals = outcome.columnValues + columns;
    outcome.rowValues = outcome.columnDuals + columns;
    outcome.rowDuals = outcome.rowValues + rows;
    return true;
}

void FutureSolutions::keep(int future, const LpOutcome& outcome) {
    if (future < 0 || static_cast<std::size_t>(future) >= entries.size()) return;
    Entry& entry = entries[static_cast<std::size_t>(future)];
    entry = Entry{static_cast<signed char>(outcome.status), outcome.primal, outcome.dual, true};
    double* held = numbersOf(future);
    for (const Term* input : varying) *held++ = input->current.toDouble();
    *held++ = outcome.objective;
    // A part the run did not give keeps what the entry held: the program writes only what the run gave.
    const auto n = static_cast<std::size_t>(columns);
    const auto m = static_cast<std::size_t>(rows);
    if (outcome.primal) std::copy(outcome.columnValues, outcome.columnValues + n, held);
    if (outcome.dual) std::copy(outcome.columnDuals, outcome.columnDuals + n, held + n);
    if (outcome.primal) std::copy(outcome.rowValues, outcome.rowValues + m, held + 2 * n);
    if (outcome.dual) std::copy(outcome.rowDuals, outcome.rowDuals + m, held + 2 * n + m);
}

void FutureSolutions::forget() {
    for (Entry& entry : entries) entry.kept = false;
}

}  // namespace Vekton_Impl

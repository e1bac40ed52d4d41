/*
 * Remembers solver results by future, so that a linear program that meets the same input values
 * again can skip the solver. Until size has laid out the storage, recall misses and keep does
 * nothing. recall tries the future's own entry first and then a hash index over all futures; after
 * a miss, the caller can hand the fresh run to keep. Index slots may be out of date, so a hit
 * counts only once the stored inputs equal the current ones bit for bit.
 */
#include "structures/future_solutions.h"

#include <algorithm>
#include <cstring>

#include "core/term.h"

namespace Vekton_Impl {

void FutureSolutions::size(int futures, Term* const* inputs, std::size_t count, int n, int m) {
    futureCount = futures;
    columns = n;
    rows = m;
    varying.clear();
    // A constant's list of consumers is closed: it never moves.
    for (std::size_t k = 0; k < count; ++k)
        if (inputs[k]->dependents) varying.push_back(inputs[k]);
    now.assign(varying.size(), 0.0);
    // With 3 varying inputs, 2 columns and 4 rows a future takes 3 + 1 + 4 + 8 = 16 doubles.
    stride = varying.size() + 1 + 2 * static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(m);
    std::size_t slots = 1;
    while (slots < 4 * static_cast<std::size_t>(futures)) slots *= 2;
    const std::size_t bytes =
            static_cast<std::size_t>(futures) * (stride * sizeof(double) + sizeof(Entry)) + slots * sizeof(int);
    entries.clear();
    numbers.clear();
    index.clear();
    entered = 0;
    // Over the limit the vectors stay empty, and the bounds checks in recall and keep then turn
    // every call away before the empty index is used. futures() still reports the new count.
    if (bytes > mostBytes) {
        entries.shrink_to_fit();
        numbers.shrink_to_fit();
        index.shrink_to_fit();
        return;
    }
    entries.resize(static_cast<std::size_t>(futures));
    numbers.resize(static_cast<std::size_t>(futures) * stride);
    index.assign(slots, none);
}

void FutureSolutions::readInputs() {
    for (std::size_t i = 0; i < varying.size(); ++i) now[i] = varying[i]->current.toDouble();
}

bool FutureSolutions::matches(int future) const {
    // Equal bits: a NaN equals itself, 0 differs from -0.
    return entries[static_cast<std::size_t>(future)].kept &&
           std::memcmp(numbersOf(future), now.data(), now.size() * sizeof(double)) == 0;
}

// Hashes bits, not numeric values, to agree with matches: inputs that match there must start
// probing at the same slot.
std::size_t FutureSolutions::slotOf(const double* values) const {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < varying.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        hash = (hash ^ bits) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 33;
    }
    // The mask stands in for a modulo, which holds only while the index size is a power of two.
    return static_cast<std::size_t>(hash) & (index.size() - 1);
}

// The future's inputs must already be in `numbers` and its entry marked kept, since slotOf and
// reindex read them.
void FutureSolutions::enter(int future) {
    // Past half the slots filled, the slots of replaced runs are dropped.
    if (2 * (entered + 1) > index.size()) reindex();
    // After a reindex this future is already in the index; the probe stops at its slot and
    // `entered` is not raised twice. The half-full limit leaves empty slots, so probing ends.
    std::size_t s = slotOf(numbersOf(future));
    while (index[s] != none && index[s] != future) s = (s + 1) & (index.size() - 1);
    if (index[s] == none) ++entered;
    index[s] = future;
}

void FutureSolutions::reindex() {
    std::fill(index.begin(), index.end(), none);
    entered = 0;
    for (int f = 0; f < futureCount; ++f) {
        if (!entries[static_cast<std::size_t>(f)].kept) continue;
        std::size_t s = slotOf(numbersOf(f));
        while (index[s] != none) s = (s + 1) & (index.size() - 1);
        index[s] = f;
        ++entered;
    }
}

// The pointers lead into `numbers`: a later run stored for this future overwrites what they show,
// and size invalidates them. They are set even for a part the run lacked, so primal and dual must
// be checked first.
void FutureSolutions::read(int future, LpOutcome& outcome) const {
    const Entry& entry = entries[static_cast<std::size_t>(future)];
    const double* results = numbersOf(future) + varying.size();
    outcome.status = entry.status;
    outcome.primal = entry.primal;
    outcome.dual = entry.dual;
    outcome.objective = results[0];
    outcome.columnValues = results + 1;
    outcome.columnDuals = outcome.columnValues + columns;
    outcome.rowValues = outcome.columnDuals + columns;
    outcome.rowDuals = outcome.rowValues + rows;
}

bool FutureSolutions::recall(int future, LpOutcome& outcome) {
    if (future < 0 || static_cast<std::size_t>(future) >= entries.size()) return false;
    readInputs();
    if (!matches(future)) {
        int found = none;
        for (std::size_t s = slotOf(now.data()); index[s] != none && found == none; s = (s + 1) & (index.size() - 1))
            if (matches(index[s])) found = index[s];
        if (found == none) return false;
        // The whole stride is copied, inputs included, so the next recall with these values
        // matches at once and enter hashes the new key.
        entries[static_cast<std::size_t>(future)] = entries[static_cast<std::size_t>(found)];
        std::copy(numbersOf(found), numbersOf(found) + stride, numbersOf(future));
        enter(future);
    }
    read(future, outcome);
    return true;
}

void FutureSolutions::keep(int future, const LpOutcome& outcome) {
    if (future < 0 || static_cast<std::size_t>(future) >= entries.size()) return;
    Entry& entry = entries[static_cast<std::size_t>(future)];
    entry = Entry{static_cast<signed char>(outcome.status), outcome.primal, outcome.dual, true};
    double* held = numbersOf(future);
    // Reads the inputs afresh instead of using `now`, so keep must be called before any input
    // moves from the values that were solved.
    for (const Term* input : varying) *held++ = input->current.toDouble();
    *held++ = outcome.objective;
    // A part the run did not give keeps what the entry held: the program writes only what the run gave.
    const auto n = static_cast<std::size_t>(columns);
    const auto m = static_cast<std::size_t>(rows);
    // `held` is now past the objective. With n = 2 and m = 4 the four parts start at offsets 0, 2,
    // 4 and 8.
    if (outcome.primal) std::copy(outcome.columnValues, outcome.columnValues + n, held);
    if (outcome.dual) std::copy(outcome.columnDuals, outcome.columnDuals + n, held + n);
    if (outcome.primal) std::copy(outcome.rowValues, outcome.rowValues + m, held + 2 * n);
    if (outcome.dual) std::copy(outcome.rowDuals, outcome.rowDuals + m, held + 2 * n + m);
    enter(future);
}

// The numbers can stay, because matches looks at `kept` before comparing them.
void FutureSolutions::forget() {
    for (Entry& entry : entries) entry.kept = false;
    std::fill(index.begin(), index.end(), none);
    entered = 0;
}

}  // namespace Vekton_Impl

#pragma once

// Checks of the two shortcuts of the propagation, compiled in by the build
// option ZENTRIVOX_CHECK_FAST_PATHS: the futures of a layer evaluated a
// block at a time (FutureColumns) and propagations replayed from their
// traces (PropagationTraces). Each keeps its own model of the order in which
// the scheduler pops and tells; a checked block or replay runs from the heap
// instead, as the shortcut switched off would, and whatever the shortcut
// would have taken from its model (which terms are evaluated, the changes
// given to each and their order, which terms tell, the previous values and
// recorded values it leaves) is compared with what the heap took. The
// first difference stops the process with a text naming the term's kind,
// the future or step, and both sides.

#include <atomic>
#include <string>

namespace Vekton_Impl {

class Term;

namespace FastPathChecks {

// One block of futures and one replay in `every` is checked, the first of each among them.
constexpr long every = 2;

// Blocks of futures checked so far, in every environment.
inline std::atomic<long> blocksChecked{0};
// Replays checked so far, in every environment.
inline std::atomic<long> replaysChecked{0};

// The kind of `term`, readable.
std::string kindOf(const Term& term);
// Reports that the shortcut `path` parted from the heap at `term` (may be
// null) as `what` says, and stops the process.
[[noreturn]] void fail(const char* path, const Term* term, const std::string& what);

}  // namespace FastPathChecks

}  // namespace Vekton_Impl

#pragma once

// Checks of the shortcuts of the propagation, compiled in by the build
// option ZENTRIVOX_CHECK_FAST_PATHS: the futures of a layer evaluated a
// block at a time (FutureColumns), propagations replayed from their traces
// (PropagationTraces), and the scenario slots of a kind evaluated as one
// column (SlotColumn). The first two keep their own model of the order in
// which the scheduler pops and tells. A checked block runs as it would unchecked,
// while a copy of the process runs the same futures from the heap, from the
// same state: every value of the block (undefined marks included), the
// changes given to each term and their order, which terms tell, the values
// recorded and, where the run ends, the terms' values and the registrations
// left are compared with what the heap gave. A checked replay runs from the
// heap instead, and what the trace would have given is compared with it. A
// checked column has copies of its kind in its first slots, made over the
// inputs' terms for each slot and evaluated from the heap beside it, as a
// kind without a column is evaluated: once a propagation that evaluated the
// column ends, each of those slots' value (undefined mark included) and the
// value its consumers last saw (a move held back or told) are compared with
// its copy's. The first difference stops the process with a text naming the
// term's kind, the future, step or slot, and both sides.

#include <atomic>
#include <string>
#include <vector>

namespace Vekton_Impl {

class SlotColumn;
class Term;

namespace FastPathChecks {

// One replay in `every` is checked, the first among them. A run of blocks of
// futures has one block checked: in the first run of a layer's blocks always,
// in later ones while the checks of blocks stay within their share of the
// time (see blockCheckDue).
constexpr long every = 2;

// True when a checked block fits in the time the checks of blocks may take:
// `blockCheckShare` of the time since the first, with at most
// `blockCheckSaved` seconds saved for later; the first is always due.
bool blockCheckDue();
// Notes that a checked block took `seconds`.
void blockCheckTook(double seconds);
constexpr double blockCheckShare = 0.1;
constexpr double blockCheckSaved = 0.02;

// Blocks of futures checked so far, in every environment.
inline std::atomic<long> blocksChecked{0};
// Replays checked so far, in every environment.
inline std::atomic<long> replaysChecked{0};
// Columns of scenario slots checked against their copies so far, in every environment.
inline std::atomic<long> slotColumnsChecked{0};

// Checks each column of `due` against its copies (SlotColumn::checkSlots) and empties it.
void checkSlotColumns(std::vector<SlotColumn*>& due);

// What runs around the copy of the process a checked block makes, where
// its host needs it (an interpreter that keeps threads of its own); null: nothing.
struct ForkHooks {
    void (*before)() = nullptr;  // in the process, before the copy is made
    void (*parent)() = nullptr;  // in the process, after
    void (*child)() = nullptr;   // in the copy, first
};
inline ForkHooks forkHooks;

// The kind of `term`, readable.
std::string kindOf(const Term& term);
// Reports that the shortcut `path` parted from the heap at `term` (may be
// null) as `what` says, and stops the process.
[[noreturn]] void fail(const char* path, const Term* term, const std::string& what);

}  // namespace FastPathChecks

}  // namespace Vekton_Impl

#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/slot_store.h"
#include "core/term.h"
#include "core/value.h"

namespace Vekton_Impl {

// Which futures of a block hold an input's value in each form: bit k of
// each mask stands for future k (a block of at most 32 futures).
struct ColumnForms {
    std::uint32_t doubles;       // a double
    std::uint32_t awayFromZero;  // a double not within valueTolerance of zero
    std::uint32_t undefined;     // marked undefined
};

// Where an input's values lie across a block of futures: at `at[k * step]`
// for future k of the block, the value before the block at `at[-step]`. An
// input that moves in the block has a column (step 1); one that keeps its
// value has one slot (step 0). Where the block gives them, the same values
// lie as plain doubles at `reals[k * step]` (0 where the value is no
// double), with their forms: a kind's loop over many inputs reads eight
// bytes a value and no kind, and tests the forms once per input.
struct ColumnSource {
    const DataStructures::Value* at;     // the input's value in the block's first future
    long step;                           // 1 for a column, 0 for a value kept
    const double* reals = nullptr;       // the values as doubles; null: not given
    const ColumnForms* forms = nullptr;  // the forms of the values, given with `reals`
};

// The forms of value v, as bit `bit` of each mask; its double (or 0) in `real`.
inline ColumnForms formsOf(const DataStructures::Value& v, std::uint32_t bit, double& real) {
    const bool isDouble = v.isDouble();
    real = isDouble ? v.content.real() : 0.0;
    const bool away = isDouble && !(std::fabs(real) < DataStructures::valueTolerance);
    return ColumnForms{isDouble ? bit : 0u, away ? bit : 0u, v.undefined != 0 ? bit : 0u};
}

// Most futures of a block whose values the sources give as doubles: the bits of a ColumnForms mask.
constexpr long realsWidest = 32;

// The mask of futures 0..width-1 of a block of at most realsWidest futures.
inline std::uint32_t futuresMask(long width) {
    return width >= realsWidest ? ~std::uint32_t{0} : (std::uint32_t{1} << width) - 1;
}

// True when future k of a block is among those of `mask`.
inline bool inMask(std::uint32_t mask, long k) { return k < realsWidest && (mask >> k & 1u) != 0; }

// The inputs' doubles folded input after input, each future's side by side:
// running[k] := combine(running[k], input i's double in future k) over the
// `count` sources, from `first`. `plain` gets the futures in which every
// input's forms hold `form`, `marked` those in which one is undefined. A
// source that gives no doubles has its values' forms taken as they are
// read. False, and nothing folded, where the block is wider than realsWidest.
template <class Combine>
bool foldReals(const ColumnSource* sources, std::size_t count, long width, double first,
               std::uint32_t ColumnForms::*form, double* running, std::uint32_t& plain, std::uint32_t& marked,
               Combine combine) {
    if (width > realsWidest) return false;
    for (long k = 0; k < width; ++k) running[k] = first;
    plain = ~std::uint32_t{0};
    marked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnSource& source = sources[i];
        if (source.reals == nullptr) {
            ColumnForms taken{0, 0, 0};
            for (long k = 0; k < width; ++k) {
                double x;
                const ColumnForms one = formsOf(source.at[k * source.step], std::uint32_t{1} << k, x);
                taken.*form |= one.*form;
                taken.undefined |= one.undefined;
                running[k] = combine(running[k], x);
            }
            plain &= taken.*form;
            marked |= taken.undefined;
            continue;
        }
        plain &= source.forms->*form;
        marked |= source.forms->undefined;
        const double* x = source.reals;
        // Kept apart, so that the loop over a column runs over consecutive doubles.
        if (source.step == 0) {
            for (long k = 0; k < width; ++k) running[k] = combine(running[k], x[0]);
        } else {
            for (long k = 0; k < width; ++k) running[k] = combine(running[k], x[k]);
        }
    }
    return true;
}

// The inputs of one composite in future k of a block of futures, read as
// the composite's evaluation reads its inputs' terms: what a kind's
// evaluation over a block of futures passes to the update it shares with
// its evaluation one future at a time. Inputs that move are told every
// move, so what their consumers last saw is their current value.
class ColumnInputs {
public:
    // Future k of the block, over the composite's sources by input position;
    // where every input has a column, `columns` may list them by position, so
    // that a loop over many inputs reads eight bytes an input to find them.
    ColumnInputs(const ColumnSource* sources, long k, const DataStructures::Value* const* columns = nullptr)
        : sources(sources), columns(columns), k(k) {}
    // Input i's value in this future.
    const DataStructures::Value& current(int i) const { return sources[i].at[k * sources[i].step]; }
    // Input i's value before its evaluation in this future (a moving input's value one future earlier).
    const DataStructures::Value& previous(int i) const { return sources[i].at[(k - 1) * sources[i].step]; }
    // The value of input i its consumers last saw: its value in this future.
    const DataStructures::Value& seen(int i) const { return current(i); }
    // The inputs' columns by position (input i's value in this future at columns()[i][future()]), or null.
    const DataStructures::Value* const* columnList() const { return columns; }
    // The future of the block read.
    long future() const { return k; }

private:
    const ColumnSource* sources;
    const DataStructures::Value* const* columns;
    long k;
};

// The inputs of a composite as its terms hold them now: what its evaluation
// one future at a time reads. Over the composite's input array, so that a
// loop over the inputs reads nothing else.
class TermInputs {
public:
    // Over the input array `inputs` (a composite's, by input position).
    explicit TermInputs(Term* const* inputs) : inputs(inputs) {}
    // Input i's value.
    const DataStructures::Value& current(int i) const { return inputs[i]->current; }
    // Input i's value before its last setting or evaluation.
    const DataStructures::Value& previous(int i) const { return inputs[i]->previous; }
    // The value of input i its consumers last saw.
    DataStructures::Value seen(int i) const { return inputs[i]->seen(); }

private:
    Term* const* inputs;
};

// Where an input of a column of scenario slots lies: in one term, its value
// shared by every slot; in one term per slot; or in a column of slots.
struct SlotSource {
    Term* const* terms;      // the input's term (stride 0) or its terms by slot (stride 1); null for a column
    int stride;              // 0: one term for every slot; 1: one term per slot
    const SlotStore* slots;  // the input's column where it holds one value per slot, else null
};

// The inputs of a column of scenario slots in slot j, read as the
// evaluation of a term for that slot reads its inputs' terms: what the
// column passes to the update its kind shares with its evaluation as a term.
class SlotInputs {
public:
    // Slot j, over the column's sources by input position.
    SlotInputs(const SlotSource* sources, int j) : sources(sources), j(j) {}
    // Input i's value in this slot.
    const DataStructures::Value& current(int i) const {
        const SlotSource& s = sources[i];
        return s.slots != nullptr ? s.slots->cell(j).current : s.terms[j * s.stride]->current;
    }
    // Input i's value in this slot before its last change.
    const DataStructures::Value& previous(int i) const {
        const SlotSource& s = sources[i];
        return s.slots != nullptr ? s.slots->cell(j).previous : s.terms[j * s.stride]->previous;
    }
    // The value of input i in this slot its consumers last saw.
    DataStructures::Value seen(int i) const {
        const SlotSource& s = sources[i];
        return s.slots != nullptr ? s.slots->seen(j) : s.terms[j * s.stride]->seen();
    }

private:
    const SlotSource* sources;
    int j;
};

// A column of scenario slots taken whole as the inputs of one term over
// them: input i is slot i. Made from the column's term itself, so that a
// braced list of input terms never reads as one.
struct SlotsOf {
    // Over the slots of `column`.
    explicit SlotsOf(Term& column) : column(&column) {}

    Term* column;  // a term holding a column of slots (Term::slots)
};

// The slots of a column read as the inputs of a term over them, as the
// evaluation of a term over one term per slot reads those: after `Lead`
// inputs of the term's own, input Lead + j is slot j.
template <int Lead = 0>
class SlotsAsInputs {
public:
    // Over the slots of `store` after the terms `terms[0..Lead)`.
    explicit SlotsAsInputs(const SlotStore* store, Term* const* terms = nullptr) : store(store), terms(terms) {}
    // Input i's value.
    const DataStructures::Value& current(int i) const {
        return leads(i) ? terms[i]->current : store->cell(i - Lead).current;
    }
    // Input i's value before its last change.
    const DataStructures::Value& previous(int i) const {
        return leads(i) ? terms[i]->previous : store->cell(i - Lead).previous;
    }
    // The value of input i its consumers last saw: where it lies when every input is a slot.
    std::conditional_t<Lead == 0, const DataStructures::Value&, DataStructures::Value> seen(int i) const {
        if constexpr (Lead == 0) return store->seen(i);
        else return leads(i) ? terms[i]->seen() : store->seen(i - Lead);
    }

private:
    // True when input i is a term of the term's own (never without them).
    static bool leads(int i) { return Lead > 0 && i < Lead; }

    const SlotStore* store;
    Term* const* terms;
};

// The changed inputs of a composite in one future of a block or in one
// scenario slot: none (the composite is not evaluated there), or `count` of
// them, listed in order of report where its update may read the list.
struct ColumnChanges {
    const int* list;  // input positions in order of report; null where only the count is known
    int count;        // 0: not evaluated

    // How many inputs changed.
    std::size_t size() const { return static_cast<std::size_t>(count); }
    // The position of the c-th change reported.
    int operator[](std::size_t c) const { return list[c]; }
};

// out[k] := compute(the `Count` inputs in future k) in each future k of a
// block whose changes[k] lists a change; elsewhere the value stays out[k - 1].
template <int Count, class Compute>
void evaluateWhereChanged(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                          long width, Compute compute) {
    // The sources are read from a copy of the loop's own: a value is stored
    // as bytes, which could alias anything else the loop reads again.
    ColumnSource held[Count];
    for (int i = 0; i < Count; ++i) held[i] = sources[i];
    for (long k = 0; k < width; ++k) {
        if (changes[k].count > 0) out[k].storeFrom(compute(ColumnInputs(held, k)));
        else out[k] = out[k - 1];
    }
}

}  // namespace Vekton_Impl

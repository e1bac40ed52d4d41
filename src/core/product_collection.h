#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/collection.h"

namespace Vekton_Impl {

struct PlainTimes;

// The running product of a collection's active inputs, shared by the product
// and the geometric mean; `Times` multiplies two values (plainly, or widening
// an overflowing integer product to a double). An input within 1e-8 of zero
// counts as zero. Between evaluations the product is the one last computed
// and the pending factor the product of the inputs switched on, divided by
// those switched off, since; a changed input multiplies by current /
// previous. A zero product, a changed input whose previous value is within
// 1e-7 of zero or undefined (no ratio exists: an undefined factor never
// leaves a product it entered, and must not outlast its input's value),
// and a zero or undefined input switched on or off force a full
// recomputation. Each ratio costs the product a
// rounding or two, so after as many ratios as there are active inputs (at
// least `refreshPeriod`) the product is recomputed from its inputs: its
// relative error stays below a few hundred roundings however long the search
// runs, for one extra multiplication per ratio on average.
//
// Which inputs are active and the pending factor live in a block of their
// own, made when an input first switches. A product whose inputs never
// switch carries none of it: every input is active, in input order, and
// only the ratio count, kept in the product itself, matters (for three
// inputs or more: with fewer, any change is more than a third of the
// inputs and the product is recomputed).
template <typename Times>
class ProductCollection : public Collection {
public:
    // Switches input i on: its value joins the pending factor; a zero one
    // makes the product zero, whatever else is pending, so it is recomputed.
    void activate(int i) override {
        if (!enlist(activeSet(), i)) return;
        const DataStructures::Value& v = inputs[i]->seen();
        State& p = state();
        if (isZero(v)) p.mustRecompute = true;
        else p.factor = Times()(p.factor, v);
        schedule();
    }
    // Switches input i off: the pending factor divides it out, unless it is
    // zero or undefined (no ratio removes it), which forces a recomputation.
    void deactivate(int i) override {
        if (!delist(activeSet(), i)) return;
        const DataStructures::Value& v = inputs[i]->seen();
        State& p = state();
        if (!dividesOut(v)) p.mustRecompute = true;
        else p.factor /= v;
        schedule();
    }

protected:
    // Every input active and registered when `allActive`, else none until
    // tied to conditions (the state is then made at once). The factors are
    // the inputs, or `factors` of them where given (the slots of a column
    // that is the one input).
    ProductCollection(Env* env, std::vector<Term*> in, bool allActive, int factors = -1)
        : Collection(env, std::move(in), allActive),
          factorCount(factors < 0 ? static_cast<int>(inputs.size()) : factors) {
        if (!allActive) {
            state().active = Corrobane::IndexSet(factorCount, false);
            kept->switches = true;
        }
    }

    // True for a product that keeps no state: fewer than three inputs that never switch.
    bool keepsNoState() const { return !kept && factorCount < 3; }
    // The number of factors: the inputs, or the slots of a column that is the one input.
    int factors() const { return factorCount; }
    // True once an input may switch: which inputs count is kept.
    bool switches() const { return kept && kept->switches; }
    // product := a * b as multiplyOut forms it over the two values: zero when
    // either is, else the running product 1 * a * b.
    static void multiplyPair(DataStructures::Value& product, const DataStructures::Value& a,
                             const DataStructures::Value& b) {
        // Two doubles multiply plainly as doubles: 1 * a is a itself.
        if constexpr (std::is_same_v<Times, PlainTimes>) {
            if (a.isDouble() && b.isDouble()) {
                const double x = a.content.real();
                const double y = b.content.real();
                if (std::fabs(x) < DataStructures::valueTolerance || std::fabs(y) < DataStructures::valueTolerance)
                    product = DataStructures::Value(0LL, 0);
                else
                    product = DataStructures::Value(x * y, a.undefined != 0 || b.undefined != 0 ? 1 : 0);
                return;
            }
        }
        if (isZero(a) || isZero(b)) product = DataStructures::Value(0LL, 0);
        else product = Times()(Times()(DataStructures::Value(1LL, 0), a), b);
    }
    // The active input positions, made on first use with every input active.
    Corrobane::IndexSet& activeSet() {
        State& s = state();
        if (!s.switches) {
            s.active = Corrobane::IndexSet(factorCount, true);
            s.switches = true;
        }
        return s.active;
    }

    // Brings `product` up to date: from scratch in active order when `full`
    // or forced, else by the changed inputs' ratios and the pending factor;
    // then clears the pending state and the change list.
    void updateProduct(DataStructures::Value& product, bool full) {
        updateProduct(product, TermInputs(inputs.data()), changedInputs, full);
    }
    // updateProduct by the changed inputs `changes` (the change list or
    // ColumnChanges), reading the inputs through `in` (TermInputs or
    // ColumnInputs). Inlined, so that the evaluation one future at a time
    // makes no call for it.
    template <class Inputs, class Changes>
    [[gnu::always_inline]] void updateProduct(DataStructures::Value& product, const Inputs& in,
                                              const Changes& changes, bool full) {
        if (keepsNoState()) {
            updateWithoutState(product, in, changes, full);
            changedInputs.clear();
            return;
        }
        updateRunningProduct(product, in, changes, full);
        clearPending();
    }
    // updateProduct for a product that keeps no state, leaving the change
    // list alone: fewer than three inputs that never switch, so any change is
    // more than a third of them, and without one only the factor 1 applies.
    template <class Inputs, class Changes>
    [[gnu::always_inline]] void updateWithoutState(DataStructures::Value& product, const Inputs& in,
                                                   const Changes& changes, bool full) {
        if (full || changes.size() > 0 || isZero(product)) {
            if (factorCount == 2) multiplyPair(product, inputValue(in, 0, full), inputValue(in, 1, full));
            else multiplyOut(product, in, full, factorCount, [](int k) { return k; });
        } else {
            product = Times()(product, none.factor);
        }
    }
    // Words of state a scenario slot keeps beside its product: none without
    // a state, the ratio count where the inputs never switch; -1 (no slot
    // form) where they do.
    int productSlotWords() const { return keepsNoState() ? 0 : !switches() ? 1 : -1; }
    // updateProduct for one scenario slot whose product is `product` and
    // whose ratio count, where it keeps one, is state[0]; leaves this
    // product's own state and change list as they were.
    template <class Inputs, class Changes>
    void updateSlotProduct(DataStructures::Value& product, double* state, const Inputs& in, const Changes& changes,
                           bool full) {
        if (keepsNoState()) {
            updateWithoutState(product, in, changes, full);
            return;
        }
        const int ownCount = ratioCount;
        ratioCount = static_cast<int>(state[0]);
        updateRunningProduct(product, in, changes, full);
        state[0] = ratioCount;
        ratioCount = ownCount;
    }
    // True when an incremental update of `count` changes multiplies their ratios in order.
    bool ratiosInOrder(int count) const {
        return !keepsNoState() && count >= 2 && !manyFactors(static_cast<std::size_t>(count));
    }
    // out[k] := the product over every input in future k of a block, for
    // each k, as multiplyOut forms it there. For a product whose inputs
    // never switch; the state is left as the last future's recomputation
    // leaves it.
    void multiplyColumns(const ColumnSource* sources, DataStructures::Value* out, long width) {
        // Where every input is a double away from zero, multiplyOut forms the
        // product of the doubles from 1 (1 times the first input is the input).
        double running[realsWidest];
        std::uint32_t plain = 0;
        std::uint32_t marked = 0;
        foldReals(sources, inputs.size(), width, 1.0, &ColumnForms::awayFromZero, running, plain, marked,
                  [](double a, double x) { return a * x; });
        for (long k = 0; k < width; ++k) {
            if (inMask(plain, k)) out[k].storeFrom(DataStructures::Value(running[k], inMask(marked, k) ? 1 : 0));
            else multiplyFuture(sources, out, k);
        }
        ratioCount = 0;
        clearPending();
    }
    // product := the product over the active inputs in input order, read
    // through `in` (TermInputs or SlotsAsInputs); clears the pending state.
    template <class Inputs>
    void recomputeInInputOrder(DataStructures::Value& product, const Inputs& in) {
        const State& switched = kept ? *kept : none;
        multiplyOut(product, in, true, factorCount,
                    [&switched](int k) { return !switched.switches || switched.active.contains(k) ? k : -1; });
        clearPending();
    }

private:
    // updateProduct for a product that keeps a state: a running product;
    // leaves the pending state and the change list to the caller.
    template <class Inputs, class Changes>
    void updateRunningProduct(DataStructures::Value& product, const Inputs& in, const Changes& changes, bool full) {
        const State& switched = kept ? *kept : none;
        const int activeCount = switched.switches ? switched.active.count : factorCount;
        if (full || switched.mustRecompute || isZero(product) || manyFactors(changes.size()) ||
            ratioMissing(in, changes) || ratioCount >= std::max(activeCount, refreshPeriod)) {
            if (switched.switches) {
                const int* members = switched.active.items();
                multiplyOut(product, in, full, activeCount, [members](int k) { return members[k]; });
            } else {
                multiplyOut(product, in, full, activeCount, [](int k) { return k; });
            }
        } else {
            ratioCount += static_cast<int>(changes.size());
            bool zero = false;
            for (std::size_t c = 0; c < changes.size(); ++c) {
                const DataStructures::Value& v = in.current(changes[c]);
                if (isZero(v)) {
                    product = DataStructures::Value(0LL, 0);
                    zero = true;
                    break;
                }
                product = Times()(product, v / in.previous(changes[c]));
            }
            if (!zero) product = Times()(product, switched.factor);
        }
    }
    // The active inputs of a product whose inputs switch and the factor of
    // the inputs switched since the last evaluation.
    struct State {
        DataStructures::Value factor{1LL, 0};  // net factor of switched inputs
        bool mustRecompute = false;            // a zero input was switched off
        bool switches = false;                 // `active` says which inputs count; else all do
        Corrobane::IndexSet active;            // active input positions, while `switches`
    };

    // Fewest ratios a product takes between two full recomputations.
    static constexpr int refreshPeriod = 64;
    // The state of a product without one.
    static inline const State none{};

    // True when `count` changes are more than a third of the factors.
    bool manyFactors(std::size_t count) const { return count > static_cast<std::size_t>(factorCount) / 3; }
    // The state, made on first use.
    State& state() {
        if (!kept) kept = std::make_unique<State>();
        return *kept;
    }

    static bool isZero(const DataStructures::Value& v) {
        return std::fabs(v.toDouble()) < DataStructures::valueTolerance;
    }
    // True when a factor v can be divided out of a product: defined and not zero (nor NaN).
    static bool dividesOut(const DataStructures::Value& v) {
        return v.undefined == 0 && std::fabs(v.toDouble()) >= DataStructures::valueTolerance;
    }
    // True when a changed input's move has no ratio: its previous value is
    // undefined, NaN or within 1e-7 of zero.
    template <class Inputs, class Changes>
    static bool ratioMissing(const Inputs& in, const Changes& changes) {
        for (std::size_t c = 0; c < changes.size(); ++c) {
            const DataStructures::Value& before = in.previous(changes[c]);
            if (before.undefined != 0 || !(std::fabs(before.toDouble()) >= DataStructures::orderMargin)) return true;
        }
        return false;
    }
    // Input i's value as valueOf(i, fresh) reads it, through `in`.
    template <class Inputs>
    static DataStructures::Value inputValue(const Inputs& in, int i, bool fresh) {
        return fresh ? in.current(i) : in.seen(i);
    }
    // product := the product over the inputs listed by position p(k), k < n
    // (skipping -1), of their values as valueOf(i, fresh) reads them.
    // The product grows in a local, which no input can alias, and is stored once.
    template <class Inputs, typename Position>
    void multiplyOut(DataStructures::Value& product, const Inputs& in, bool fresh, int n, Position p) {
        ratioCount = 0;
        DataStructures::Value running(1LL, 0);
        for (int k = 0; k < n; ++k) {
            const int i = p(k);
            if (i < 0) continue;
            const DataStructures::Value v = inputValue(in, i, fresh);
            if (isZero(v)) {
                product = DataStructures::Value(0LL, 0);
                return;
            }
            running = Times()(running, v);
        }
        product = running;
    }
    // multiplyOut in future k of a block, into out[k].
    void multiplyFuture(const ColumnSource* sources, DataStructures::Value* out, long k) {
        DataStructures::Value running(1LL, 0);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const DataStructures::Value& v = sources[i].at[k * sources[i].step];
            if (isZero(v)) {
                out[k].storeFrom(DataStructures::Value(0LL, 0));
                return;
            }
            Times().into(running, v);
        }
        out[k].storeFrom(running);
    }
    // Empties the pending factor and the change list.
    void clearPending() {
        if (kept) {
            kept->factor = DataStructures::Value(1LL, 0);
            kept->mustRecompute = false;
        }
        changedInputs.clear();
    }

    int factorCount;              // the inputs, or the slots of a column that is the one input
    int ratioCount = 0;           // ratios applied since the last full product
    std::unique_ptr<State> kept;  // null until an input switches
};

// Plain multiplication of values.
struct PlainTimes {
    DataStructures::Value operator()(DataStructures::Value a, const DataStructures::Value& b) const { return a *= b; }
    // a := a * b in place: the product's pieces are stored where a lies, never gathered into a copy.
    void into(DataStructures::Value& a, const DataStructures::Value& b) const { a *= b; }
};

}  // namespace Vekton_Impl

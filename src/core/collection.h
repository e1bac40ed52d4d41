#pragma once

#include <vector>

#include "ZORBELIB/index_set.h"
#include "core/composite_term.h"

namespace Vekton_Impl {

// Refusal of conditions whose count differs from the inputs' or from their
// case or bound lists.
inline constexpr const char* conditionCountMismatch =
    "Conditional aggregator needs exactly one condition per term!\n";

// The conditions that decide which inputs of a conditioned collection count:
// one row per input, each recorded with a condition that later switches the
// input on and off through the dependent's activate and deactivate (a
// collection's, or a column's of scenario slots, whose rows name a slot).
class InputConditions {
public:
    virtual ~InputConditions() = default;
    // Number of inputs the conditions govern.
    virtual int count() const = 0;
    // Throws the conditions' refusal of a row before any row is recorded.
    virtual void check() const = 0;
    // Records (dependent, position) with input i's condition; true when input i counts now.
    virtual bool tie(DynamicCompositeTerm* dependent, int i, int position) const = 0;
    // The objects whose depth and layer the dependent must lie above.
    virtual std::vector<GraphNode*> sources() const = 0;
    // False when a condition can differ between futures.
    virtual bool deterministic() const = 0;
};

// An n-ary term over the inputs of which a subset is active. Activations and
// deactivations between two evaluations leave their contribution in the
// class's pending fields; the next evaluation, full or incremental, applies
// and empties them. A collection is registered with exactly its active
// inputs, so only active inputs (and inputs switched off after reporting)
// appear in `changedInputs`.
class Collection : public DynamicCompositeTerm {
public:
    // The dynamic composite term with the initial value `long long` 0.
    Collection(Env* env, std::vector<Term*> inputs, bool registerAsDependent);

    // Raises depth above and layer to each object's (conditions attached later).
    void updateDepth(const std::vector<GraphNode*>& objects);

protected:
    // Conditioned construction, after the class's fields are set: checks the
    // conditions, raises depth and layer above them (carrying the inputs to
    // that layer), activates and registers each input whose condition holds
    // and takes the conditions' determinism. Inputs whose condition fails
    // stay unregistered. `active` is a set of positions with insert and
    // erase (Corrobane::IndexSet, ActiveInputs).
    template <class Set>
    void tieInputs(const InputConditions& conditions, Set& active) {
        prepareTies(conditions);
        for (int i = 0; i < conditions.count(); ++i) {
            if (conditions.tie(this, i, i)) enlist(active, i);
        }
        if (!conditions.deterministic()) deterministic = false;
    }
    // Adds input i to `active` and registers with it (unless not
    // `registers`); false when it was active.
    template <class Set>
    bool enlist(Set& active, int i, bool registers = true) {
        if (!active.insert(i)) return false;
        if (registers) registerInput(i);
        return true;
    }
    // Removes input i from `active` and frees its registration (unless not
    // `registers`); false when it was not active.
    template <class Set>
    bool delist(Set& active, int i, bool registers = true) {
        if (!active.erase(i)) return false;
        if (registers) freeInput(i);
        return true;
    }
    // Registers with input i (see enlist).
    void registerInput(int i);
    // Frees the registration with input i (see delist).
    void freeInput(int i);
    // What tieInputs does before the rows: checks the conditions, raises
    // depth and layer above them and carries the inputs to that layer.
    void prepareTies(const InputConditions& conditions);
    // Asks the environment to evaluate this collection.
    void schedule();
    // True in an environment whose futures a block of futures may evaluate
    // (a stochastic model's own, not its scenario slots'): the blocks follow
    // no order of the changes a propagation reports.
    bool evaluatesFuturesInBlocks() const;
    // The value of input i that a running state takes in: its current value
    // for a from-scratch evaluation (`fresh`), else the value its consumers
    // last saw, so the moves it is told later add up to its current value
    // without counting a held-back move twice. Switched inputs enter and
    // leave with their seen value for the same reason.
    DataStructures::Value valueOf(int i, bool fresh) const {
        return fresh ? inputs[i]->current : inputs[i]->seen();
    }
};

}  // namespace Vekton_Impl

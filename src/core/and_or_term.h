#pragma once

#include <vector>

#include "core/collection.h"
#include "core/future_values.h"

namespace Vekton_Impl {

// The logical and (Absorbing = false) or or (Absorbing = true) of the active
// inputs: the value is the absorbing truth value while some active input has
// it, else its opposite; always a defined bool. Between evaluations `witness`
// is an active input holding the absorbing value (-1 when the value is the
// other one), and `pendingWitness` an input switched on with the absorbing
// value since (`pendingValue` records that one was). A change or switch-off of
// either witness that may invalidate it sets `witnessLost`, which forces a
// full scan; changed inputs switched off before the evaluation are skipped.
template <bool Absorbing>
class AbsorbingCollection : public Collection {
public:
    // Every input active and registered; computes the first value.
    AbsorbingCollection(Env* env, std::vector<Term*> inputs);
    // Input i counts while its condition holds; computes the first value.
    AbsorbingCollection(Env* env, std::vector<Term*> inputs, const InputConditions& conditions);

    // Full scan, or the pending witness, or the first changed input that absorbs.
    DataStructures::Value evaluate(bool full) override;
    // Full scan, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Switches input i on; an absorbing input becomes the pending witness.
    void activate(int i) override;
    // Switches input i off; switching off a witness loses it.
    void deactivate(int i) override;
    // The absorbing value when some future's value has it, else its opposite.
    static DataStructures::Value reduceFutures(const FutureValues& values);

    Corrobane::IndexSet active;      // active input positions
    bool pendingValue = !Absorbing;  // Absorbing once an absorbing input was switched on
    bool witnessLost = false;        // the next evaluation scans in full
    long long witness = -1;          // active input holding the absorbing value; -1: none
    long long pendingWitness = -1;   // absorbing input switched on since the last evaluation

private:
    // A witness that may no longer absorb is lost.
    void noteChange(int i) override;
    // True when input i's value is the absorbing truth value.
    bool absorbs(int i) const { return inputs[i]->current.toBool() == Absorbing; }
    // current := the absorbing value, decided by input i.
    void absorbBy(long long i);
    // Scans the active inputs for the first absorbing one.
    void scan();
    // Clears the pending fields and the witness of a non-absorbing value.
    void settle();
    // First value from the active inputs, as the last evaluation.
    void start();
};

// The logical and of the active inputs; true over none.
class AndTerm : public AbsorbingCollection<false> {
public:
    using AbsorbingCollection<false>::AbsorbingCollection;
};

// The logical or of the active inputs; false over none.
class OrTerm : public AbsorbingCollection<true> {
public:
    using AbsorbingCollection<true>::AbsorbingCollection;
};

}  // namespace Vekton_Impl

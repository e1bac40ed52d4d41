#pragma once

#include <vector>

#include "core/collection.h"

namespace Vekton_Impl {

// The minimum of the active inputs by the Value comparison (a lower value
// must be lower by more than 1e-7 when a double is involved, so among equal
// values the earlier one stays); the double 1e20 over none. Between
// evaluations `witness` is the active input holding the minimum, and
// `pendingMin` / `pendingWitness` the lowest input switched on since. A move
// of the witness that does not undercut the value, any change of the pending
// witness and the switch-off of either set `mustRecompute`, which forces a
// full scan; changed inputs switched off before the evaluation are skipped.
class MinTerm : public Collection {
public:
    // Every input active and registered; computes the first value.
    MinTerm(Env* env, std::vector<Term*> inputs);

    // Records the change; a witness that may no longer be lowest forces a scan.
    void inputChanged(int i) override;
    // Full scan, or the pending minimum and the changed inputs that undercut the value.
    DataStructures::Value evaluate(bool full) override;
    // Full scan, then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Switches input i on; a new lowest one becomes the pending witness.
    void activate(int i) override;
    // Switches input i off; switching off a witness forces a scan.
    void deactivate(int i) override;

    Corrobane::IndexSet active;      // active input positions
    DataStructures::Value pendingMin;  // lowest value switched on since the last evaluation
    bool mustRecompute = false;       // the next evaluation scans in full
    int witness = -1;                 // active input holding the minimum; -1: none
    int pendingWitness = -1;          // input holding pendingMin; -1: none

private:
    // Scans the active inputs.
    void scan();
    // Takes input i's value when it undercuts current.
    void undercutBy(int i);
    // Clears the pending fields.
    void settle();
};

}  // namespace Vekton_Impl

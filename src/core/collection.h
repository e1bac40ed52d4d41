#pragma once

#include <vector>

#include "ZORBELIB/index_set.h"
#include "core/composite_term.h"

namespace Vekton_Impl {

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
    void updateDepth(const std::vector<EnvObject*>& objects);

protected:
    // Adds input i to `active` and registers with it; false when it was active.
    bool enlist(Corrobane::IndexSet& active, int i);
    // Removes input i from `active` and frees its registration; false when it
    // was not active.
    bool delist(Corrobane::IndexSet& active, int i);
    // Asks the environment to evaluate this collection.
    void schedule();
};

}  // namespace Vekton_Impl

/*
 * Settles at construction whether a composite term is deterministic, from its inputs, and gives
 * switchable inputs do-nothing defaults that a kind overrides.
 */
#include "core/composite_term.h"

namespace Vekton_Impl {

// A null input does not count against it, so an empty or all-null list gives true.
bool allDeterministic(const InputList& inputs) {
    for (const Term* t : inputs) {
        if (t != nullptr && !t->deterministic) return false;
    }
    return true;
}

CompositeTerm::CompositeTerm(Env* env, std::vector<Term*> in, const DataStructures::Value& initial,
                             bool registerAsDependent)
    : Composite(env, std::move(in), initial, registerAsDependent) {
    // Reads the member, not `in`, which has been moved from; the base constructor may also have
    // replaced inputs by their layer's copies.
    deterministic = allDeterministic(inputs);
}

DynamicCompositeTerm::DynamicCompositeTerm(Env* env, std::vector<Term*> in,
                                           const DataStructures::Value& initial,
                                           bool registerAsDependent)
    : CompositeTerm(env, std::move(in), initial, registerAsDependent) {}

void DynamicCompositeTerm::activate(int) {}

void DynamicCompositeTerm::deactivate(int) {}

bool DynamicCompositeTerm::switchWith(int, bool, const DataStructures::Value&, bool) { return false; }

void DynamicCompositeTerm::switchEachWith(InputSwitch* list, int count, bool on) {
    // Switches in list order, so a later entry meets the state earlier ones left; `seen` must not
    // be null.
    for (int c = 0; c < count; ++c)
        list[c].switched = switchWith(list[c].position, on, *list[c].seen, list[c].registers);
}

}  // namespace Vekton_Impl

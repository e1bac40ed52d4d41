/*
 * Terms that read canvas elements through their references, so that a re-pointed element changes
 * what they read. Construction appends the followed term and the element as inputs; later
 * evaluations only swap those inputs when they differ. A fixed element is followed by one kind of
 * term, while the other first selects an element by its index terms.
 */
#include "structures/canvas_element.h"

#include <algorithm>

#include "api/term_wrapper.h"
#include "core/reference_term.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Puts t at input `position` of c, moving c's registration when t is another term.
void relink(Composite& c, int position, Term* t) {
    // The early return keeps an unchanged registration untouched. Otherwise the old term must be
    // left while it is still stored at this position.
    if (c.inputs[position] == t) return;
    c.leaveInput(position);
    c.inputs[position] = t;
    c.joinInput(position);
}

// Appends t as the next input of c and registers with it.
void append(Composite& c, Term* t) {
    // Both vectors need an entry for the new position before joinInput is called with it.
    c.inputs.push_back(t);
    c.dependentSlots.push_back(0);
    c.joinInput(static_cast<int>(c.inputs.size()) - 1);
}

}  // namespace

Term* followedTerm(const TermWrapper* target, int slot) {
    return slot < 0 ? target->main : target->scenarioTerm(static_cast<std::uint64_t>(slot));
}

Deref::Deref(Env* e, ReferenceTerm* el, bool isDeterministic, int minDepth, int minLayer, int slot)
    : CompositeTerm(e, {}, Value(0LL, 0), true), element(el), scenarioSlot(slot) {
    inputs.reserve(2);
    dependentSlots.reserve(2);
    changedInputs.reserve(4);
    setDepth(std::max({depth, el->depth, minDepth}) + 1);
    setLayer(minLayer);
    deterministic = deterministic && isDeterministic;
    // Makes the two registrations, which relink later relies on. Setting previous to current
    // afterwards means the new term starts without a recorded change.
    evaluate(true);
    previous = current;
}

Value Deref::evaluate(bool full) {
    lastTarget = element->target;
    Term* followed = followedTerm(lastTarget, scenarioSlot);
    if (full) {
        append(*this, followed);
        append(*this, element);
    } else {
        previous = current;
        relink(*this, 0, followed);
    }
    current = followed->current;
    // An undefined element makes the result undefined even when the followed term has a value.
    if (element->current.undefined != 0) current.undefined = 1;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value Deref::evaluateFull() { return evaluate(false); }

void Deref::refresh() { evaluate(false); }

GenIndex::GenIndex(Env* e, std::vector<Term*> indices, const NdArray<ReferenceTerm*>* elements,
                   bool isDeterministic, int minDepth, int minLayer, int slot)
    : IndexTerm(e, std::move(indices), elements->shape, elements->size(), minLayer), array(elements),
      scenarioSlot(slot) {
    inputs.reserve(inputs.size() + 2);
    dependentSlots.reserve(inputs.capacity());
    changedInputs.reserve(2 * inputs.capacity());
    int d = std::max(depth, minDepth + 1);
    // Any element may be selected later, so the term must lie deeper than all of them, not just
    // the first selection.
    for (const ReferenceTerm* r : elements->data) d = std::max(d, r->depth + 1);
    setDepth(d);
    setLayer(std::max(layer, minLayer));
    deterministic = deterministic && isDeterministic;
    select(true, true);
    previous = current;
}

Value GenIndex::select(bool reread, bool full) {
    const int k = dimensionCount;
    if (reread) {
        indexUndefined = locate();
    } else {
        indexUndefined = false;
        for (int i = 0; i < k; ++i) indexUndefined = indexUndefined || inputs[i]->current.undefined != 0;
    }
    // Without a reread the old selection stands, but its target is still looked up again below, as
    // the element may have been re-pointed.
    if (reread) selected = array->elementAt(currentIndex);
    lastTarget = selected->target;
    Term* followed = followedTerm(lastTarget, scenarioSlot);
    if (full) {
        append(*this, followed);
        append(*this, selected);
    } else {
        previous = current;
        relink(*this, k + 1, selected);
        relink(*this, k, followed);
    }
    current = followed->current;
    return finish(indexUndefined, full);
}

Value GenIndex::evaluate(bool full) {
    if (full) return select(true, true);
    // With two dimensions, changes at inputs 0 or 1 force a reread; changes at 2 (followed term)
    // or 3 (element) do not.
    const bool indexChanged =
        std::any_of(changedInputs.begin(), changedInputs.end(), [this](int i) { return i < dimensionCount; });
    return select(indexChanged, false);
}

// Rereads but passes full as false, since the registrations exist and appending would duplicate
// them.
Value GenIndex::evaluateFull() { return select(true, false); }

void GenIndex::refresh() { evaluateFull(); }

}  // namespace Vekton_Impl

#pragma once

#include <vector>

#include "core/composite_term.h"
#include "structures/index_term.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {

class ReferenceTerm;
class TermWrapper;

// The term that stands for `target` in scenario slot `slot` (-1: its main term).
Term* followedTerm(const TermWrapper* target, int slot);

// A term whose value is the value of the term one canvas element stands for:
// input 0 is that term (the main term of the element's target, or its copy
// for the scenario slot), input 1 the element. A re-pointing of the element
// moves the registration from the old term to the new one, so only the term
// in use schedules it.
class Deref : public CompositeTerm {
public:
    // Over `element`, deeper than `depth` and the element, on `layer`;
    // deterministic when `deterministic` holds.
    Deref(Env* env, ReferenceTerm* element, bool deterministic, int depth, int layer, int slot);
    // Follows the element's target and copies its term's value; full
    // (construction only) makes the first registrations and tells nobody.
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;
    // Follows the element again without registering anew.
    void refresh() override;
    // The followed term's input and registration follow the element.
    bool keepsItsLinks() const override { return false; }

    ReferenceTerm* element;               // the element read
    TermWrapper* lastTarget = nullptr;    // the element's target when last looked at
    int scenarioSlot;                     // -1: main terms; else the slot followed
};

// The element of a canvas selected by one index term per dimension (inputs
// 0 to k-1): input k is the term the selected element stands for, input k+1
// the selected element. The positions are read again only when an index
// term changed; the value is undefined exactly while an index term is.
class GenIndex : public IndexTerm {
public:
    // Over the canvas's `array`, deeper than `depth` and every element, on
    // `layer` or the index terms' highest layer.
    GenIndex(Env* env, std::vector<Term*> indices, const NdArray<ReferenceTerm*>* array, bool deterministic,
             int depth, int layer, int slot);
    // Selects the element and follows its target, moving registrations only
    // where the selected element or the followed term changed.
    DataStructures::Value evaluate(bool full) override;
    // Reads every position again and follows the selection.
    DataStructures::Value evaluateFull() override;
    // The same as evaluateFull().
    void refresh() override;
    // The followed term's input and registration follow the selection.
    bool keepsItsLinks() const override { return false; }

    const NdArray<ReferenceTerm*>* array;  // the canvas's references, borrowed
    ReferenceTerm* selected = nullptr;     // the element at currentIndex
    TermWrapper* lastTarget = nullptr;     // the selected element's target when last looked at
    int scenarioSlot;                      // -1: main terms; else the slot followed
    bool indexUndefined = false;           // an index term was undefined at the last reading

private:
    // Re-reads the positions when `reread`, then follows selection and target.
    DataStructures::Value select(bool reread, bool full);
};

}  // namespace Vekton_Impl

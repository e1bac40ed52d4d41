#pragma once

#include <cstdint>
#include <vector>

#include "core/composite.h"
#include "core/input_words.h"
#include "core/value.h"

namespace Vekton_Impl {

// A composite with a value of its own. Concrete classes compute the initial
// value in their constructor with evaluate(true) and then set previous :=
// current. Every evaluation follows one frame: previous := current; a full
// recomputation when asked or when manyChanged(), else an incremental update
// from changedInputs in order; changedInputs cleared; dependents told unless
// full; the new current returned.
class CompositeTerm : public Composite {
public:
    // The value, then the composite part; deterministic when every input is.
    CompositeTerm(Env* env, std::vector<Term*> inputs, const DataStructures::Value& initial,
                  bool registerAsDependent);
};

// One input of a batch that a dependent switches (see
// DynamicCompositeTerm::switchEachWith).
struct InputSwitch {
    int position;                     // the input's position
    bool registers;                   // registers with the input or frees it (see switchWith)
    bool switched;                    // set by the dependent: the input switched
    const DataStructures::Value* seen;  // the input's value as its consumers see it; null where not read
};

// A composite term whose inputs are switched on and off at run time by
// conditions; by default switching does nothing.
class DynamicCompositeTerm : public CompositeTerm {
public:
    DynamicCompositeTerm(Env* env, std::vector<Term*> inputs, const DataStructures::Value& initial,
                         bool registerAsDependent);
    // Switches input inputIndex on; each class gives the meaning.
    virtual void activate(int inputIndex);
    // Switches input inputIndex off; each class gives the meaning.
    virtual void deactivate(int inputIndex);
    // activate (`on`) or deactivate inputIndex, the input's value as its
    // consumers see it being `seen`, scheduling nothing and registering
    // with the input or freeing it only when `registers` (else the caller
    // does, with joinInput and leaveInput); true when the input switched. A
    // kind that evaluates from a block's columns (updatesFromColumns) and
    // switches its inputs switches them here.
    virtual bool switchWith(int inputIndex, bool on, const DataStructures::Value& seen, bool registers);
    // switchWith for each of list[0 .. count) in turn, all on (`on`) or
    // off, setting each one's `switched`. Each `seen` stays in place,
    // unchanged, until this term's next evaluation or settleSwitches; it
    // may be null while readsSwitchedValues is false.
    virtual void switchEachWith(InputSwitch* list, int count, bool on);
    // switchEachWith for the inputs of `positions` at once, registering with
    // none, where that leaves what switching them one by one in some order
    // would: seen[j] is the value of the j-th input by position (null
    // where readsSwitchedValues is false). Sets in changed[w] the bits of
    // the inputs that switched; false, with nothing switched, where it
    // cannot (the caller switches them one by one).
    virtual bool switchWordsWith(const InputWords& positions, bool on, const DataStructures::Value* const* seen,
                                 std::uint64_t* changed) {
        (void)positions, (void)on, (void)seen, (void)changed;
        return false;
    }
    // False while the values of switches would go unread (the next
    // evaluation recomputes in full): switchEachWith may take them null.
    virtual bool readsSwitchedValues() const { return true; }
    // Reads the values switchEachWith left in place, whose places may change from now on.
    virtual void settleSwitches() {}
};

// True when every non-null input is deterministic.
bool allDeterministic(const InputList& inputs);

}  // namespace Vekton_Impl

/*
 * Carries values onto higher layers: a Transductor mirrors one deterministic term or reference, a
 * ScenarioTransductor reduces a store of per-future values to one value. Constructors make the
 * output once, and later calls of transduce or apply refresh that same term, so consumers keep
 * their pointer to it. The reference form depends on env.layerCopies, which must already map the
 * target to its copy on the layer.
 */
#include "core/transductor.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "engine/env.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

namespace {

std::runtime_error nonDeterministicSource(int code) {
    return std::runtime_error(std::string("Error in Transductor!\nTransducing from non-deterministic Term. Must use "
                                          "Stochastic instead! Please report Error ") +
                              std::to_string(code) + " to " + supportContact + "\n");
}

// The copy of `term` on `layer`; error `code` when there is none.
Term* layerCopy(Env& env, Term* term, int layer, int code) {
    // Keyed by the original term and the layer together; find adds no entry on a miss, as
    // operator[] would.
    auto found = env.layerCopies.find({term, layer});
    if (found == env.layerCopies.end())
        throw std::runtime_error("Vekton Internal Error! Transductor finds not matching term. Please report Error " +
                                 std::to_string(code) + " to " + supportContact + "!");
    return found->second;
}

}  // namespace

Transductor::Transductor(Env* env, int layer, Term* src) : source(src) {
    if (!source->deterministic) throw nonDeterministicSource(802);
    output = new MutableData(env, 0, layer, source->current);
}

Transductor::Transductor(Env* env, int layer, ReferenceTerm* src) : source(src), isReference(true) {
    if (!src->deterministic) throw nonDeterministicSource(803);
    // Looked up before the handle is made, so a refusal leaves nothing behind.
    Term* copy = layerCopy(*env, src->target->main, layer, 801);
    // The new reference gets a handle of its own, so repointing it later leaves the source's
    // handle as it is.
    auto* handle = new TermWrapper(src->target->env);
    handle->main = copy;
    handle->shareScenario(*src->target);
    referenceOutput = new ReferenceTerm(env, src->depth, layer, handle);
}

void Transductor::transduce() {
    if (!isReference) {
        output->setValue(source->current);
        return;
    }
    std::cout << "transducting reference!\n";
    TermWrapper* target = static_cast<ReferenceTerm*>(source)->target;
    Term* copy = layerCopy(*referenceOutput->env, target->main, referenceOutput->layer, 800);
    TermWrapper* handle = referenceOutput->target;
    // The handle already points at this copy, so the reference has not moved and its consumers are
    // not told.
    if (copy == handle->main) return;
    handle->main = copy;
    handle->shareScenario(*target);
    referenceOutput->notifyDependents();
}

ScenarioTransductor::ScenarioTransductor(Env* env, int layer, int store, Reducer r)
    : output(new MutableData(env, 0, layer, r(env->stochasticStores[store]))), storeIndex(store), reducer(r) {}

// The counted reducer does not run here, so the output holds 0 until the first apply.
ScenarioTransductor::ScenarioTransductor(Env* env, int layer, int store, CountReducer r, int p1, int p2)
    : output(new MutableData(env, 0, layer, DataStructures::Value(0LL, 0))),
      storeIndex(store),
      countReducer(r),
      parameter1(p1),
      parameter2(p2) {}

void ScenarioTransductor::apply() {
    const FutureValues& store = output->env->stochasticStores[storeIndex];
    // The first reducer set decides. The threshold form is reached when the other two are null and
    // reads threshold->current afresh, so threshold and thresholdReducer must be filled in by
    // then.
    if (reducer != nullptr)
        output->setValue(reducer(store));
    else if (countReducer != nullptr)
        output->setValue(countReducer(parameter1, store, parameter2));
    else
        output->setValue(thresholdReducer(threshold->current, store, direction));
}

}  // namespace Vekton_Impl

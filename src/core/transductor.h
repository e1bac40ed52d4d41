#pragma once

#include "core/future_values.h"
#include "core/value.h"

namespace Vekton_Impl {

class Env;
class MutableData;
class ReferenceTerm;
class Term;

// Carries a deterministic term's value (value form) or a reference (reference
// form) onto a higher layer. The output is a leaf on that layer and holds,
// between two calls of transduce, what the source held at the last call.
struct Transductor {
    // Value form: a new MutableData on `layer` holding source's value.
    // Refuses a source that is not deterministic.
    Transductor(Env* env, int layer, Term* source);
    // Reference form: a new reference on `layer` whose own handle points at
    // the copy of source's target on that layer, which must exist already.
    Transductor(Env* env, int layer, ReferenceTerm* source);
    // Refreshes the copy from the source.
    void transduce();

    MutableData* output = nullptr;            // the copy (value form)
    ReferenceTerm* referenceOutput = nullptr;  // the copy (reference form)
    Term* source = nullptr;                    // the term copied
    bool isReference = false;
};

// Reduces the per-future values of a store into the value of a MutableData
// one layer up. Exactly one reducer is set; the threshold form is filled in
// by the aggregator that makes it.
struct ScenarioTransductor {
    using Reducer = DataStructures::Value (*)(const FutureValues&);
    using CountReducer = DataStructures::Value (*)(int, const FutureValues&, int);
    using ThresholdReducer = DataStructures::Value (*)(const DataStructures::Value&, const FutureValues&, int);

    ScenarioTransductor() = default;
    // Plain form: the output starts at the reduction of the store as it is.
    ScenarioTransductor(Env* env, int layer, int storeIndex, Reducer reducer);
    // Counted form: the output starts at long long 0.
    ScenarioTransductor(Env* env, int layer, int storeIndex, CountReducer countReducer, int parameter1,
                        int parameter2);
    // Gives the output the reduction of the store's present values.
    void apply();

    MutableData* output = nullptr;  // the reduced value's term
    int storeIndex = -1;             // the source term's store
    Reducer reducer = nullptr;
    CountReducer countReducer = nullptr;
    ThresholdReducer thresholdReducer = nullptr;
    int parameter1 = 0;
    int parameter2 = 0;
    Term* threshold = nullptr;
    int direction = 0;
};

}  // namespace Vekton_Impl

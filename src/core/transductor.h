#pragma once

#include "core/future_values.h"
#include "core/value.h"

namespace Vekton_Impl {

class Env;
class MutableData;
class ReferenceTerm;
class Term;

// Carries a deterministic term's value (or a reference's target) onto a
// higher layer: the output leaf lies on that layer and holds, between two
// applications, the source's value at the last application.
struct Transductor {
    // Value form: a new MutableData on `layer` holding source's value.
    // Refuses a source that is not deterministic.
    Transductor(Env* env, int layer, Term* source);

    MutableData* output = nullptr;            // the copy (value form)
    ReferenceTerm* referenceOutput = nullptr;  // the copy (reference form)
    Term* source = nullptr;                    // the term copied
    bool isReference = false;
};

// Reduces the per-future values of a store into one value a layer up.
struct ScenarioTransductor {
    using Reducer = DataStructures::Value (*)(const FutureValues&);
    using CountReducer = DataStructures::Value (*)(int, const FutureValues&, int);
    using ThresholdReducer = DataStructures::Value (*)(const DataStructures::Value&, const FutureValues&, int);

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

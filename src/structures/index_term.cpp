/*
 * Gives a term the value of one array element picked by index terms, where the array holds either
 * other terms or constants. Each evaluation takes the same path: locate turns the index values
 * into currentIndex, the derived class reads that element into current, and finish adds the
 * undefined mark and tells the dependents. An array of terms also needs its registration moved,
 * which happens before the read.
 */
#include "structures/index_term.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The index terms, checked against the array and carried to `layer` when
// it lies above the highest of them.
std::vector<Term*> checkedIndices(Env* env, std::vector<Term*> indices, const std::vector<int>& shape,
                                  std::size_t elements, int layer) {
    // Runs while the base class argument is being built, so a throw leaves no half-made term.
    // Refusing an empty array is also what lets locate fall back on position 0.
    if (indices.size() != shape.size()) throw std::runtime_error(indexCountText);
    if (elements == 0) throw std::runtime_error(indexEmptyText);
    int highest = 0;
    for (const Term* t : indices) highest = std::max(highest, t->layer);
    if (layer > highest) env->transduceInputs(indices, layer);
    return indices;
}

// The value of one constant, of its own kind.
Value constantValue(bool x) { return Value(x); }
Value constantValue(long long x) { return Value(x, 0); }
Value constantValue(double x) { return Value(x, 0); }

}  // namespace

IndexTerm::IndexTerm(Env* e, std::vector<Term*> indices, const std::vector<int>& shape, std::size_t elements,
                     int layer)
    : CompositeTerm(e, checkedIndices(e, std::move(indices), shape, elements, layer), Value(0LL, 0), true),
      dimensionCount(static_cast<int>(shape.size())), currentIndex(shape.size(), 0), extents(shape) {
    changedInputs.reserve(inputs.size() + 1);
}

bool IndexTerm::locate() {
    bool undefined = false;
    for (int i = 0; i < dimensionCount; ++i) {
        const Value& v = inputs[i]->current;
        const double position = std::round(v.toDouble());
        // Tested as a double before the cast, so NaN and huge values never reach int. With an
        // extent of 3, 1.5 rounds to 2 and is kept, while 2.5 rounds to 3 and falls back to 0.
        const bool inside = position >= 0 && position < extents[i];
        currentIndex[i] = inside && v.undefined == 0 ? static_cast<int>(position) : 0;
        if (v.undefined != 0) undefined = true;
    }
    return undefined;
}

Value IndexTerm::finish(bool undefined, bool full) {
    // The mark is set here but not cleared, so current must be assigned afresh before the call; an
    // element's own mark survives.
    if (undefined) current.undefined = 1;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

GenIndexTensor::GenIndexTensor(Env* e, std::vector<Term*> indices, const NdArray<Term*>* elements,
                               bool isDeterministic, int minDepth, int minLayer)
    : IndexTerm(e, std::move(indices), elements->shape, elements->size(), minLayer), array(elements) {
    setDepth(std::max(depth, minDepth));
    setLayer(std::max(layer, minLayer));
    deterministic = deterministic && isDeterministic;
    evaluate(true);
    previous = current;
}

Value GenIndexTensor::evaluate(bool full) {
    const bool undefined = locate();
    Term* element = array->elementAt(currentIndex);
    const int k = dimensionCount;
    if (full) {
        // Position k does not exist until now, so both lists grow before joinInput uses it.
        inputs.push_back(element);
        dependentSlots.push_back(0);
        joinInput(k);
    } else {
        previous = current;
        if (element != inputs[k]) {
            // Leaves while inputs[k] still names the old element, then joins under the new one.
            leaveInput(k);
            inputs[k] = element;
            joinInput(k);
        }
    }
    current = element->current;
    return finish(undefined, full);
}

Value GenIndexTensor::evaluateFull() { return evaluate(false); }

void GenIndexTensor::refresh() { evaluate(false); }

template <class T>
ConstGenIndex<T>::ConstGenIndex(Env* e, std::vector<Term*> indices, const NdArray<T>* constants)
    : IndexTerm(e, std::move(indices), constants->shape, constants->size(), 0), array(constants) {
    evaluate(true);
    previous = current;
}

template <class T>
Value ConstGenIndex<T>::evaluate(bool full) {
    if (!full) previous = current;
    const bool undefined = locate();
    // The cast to T selects the constantValue overload, which gives the result its kind.
    current = constantValue(static_cast<T>(array->data[array->flatIndex(currentIndex)]));
    return finish(undefined, full);
}

template <class T>
Value ConstGenIndex<T>::evaluateFull() {
    return evaluate(false);
}

template class ConstGenIndex<bool>;
template class ConstGenIndex<long long>;
template class ConstGenIndex<double>;

}  // namespace Vekton_Impl

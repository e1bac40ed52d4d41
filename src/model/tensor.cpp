/*
 * Builds tensors from handles or constants and the terms that look up an element by index terms. A
 * tensor of handles keeps one array of main terms and, with a scenario environment, one array per
 * scenario slot. An index term is then built once over the main array and once per copy over the
 * matching slot's array, while constants need a single array for both environments.
 */
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/support_contact.h"
#include "model/frame.h"
#include "structures/index_term.h"
#include "structures/tensor.h"

namespace Vekton_Impl {

TensorWrapper* Env::tensor(const NdArray<TermWrapper*>& handles) {
    FactoryScope scope(*this);
    NdArray<Term*> main;
    main.assign(handles, mainTerms(handles.data));
    const bool deterministic =
        std::all_of(main.data.begin(), main.data.end(), [](const Term* t) { return t->deterministic; });
    std::vector<NdArray<Term*>> slots;
    if (scenarioEnv) {
        std::size_t count = 0;
        // The handle with the most copies decides: 1 and 50 copies give 50 arrays. A tensor
        // without elements leaves the count at 0 and is refused below.
        for (const TermWrapper* h : handles.data) count = std::max(count, h->scenarioCount());
        if (count < 1)
            throw std::runtime_error(std::string("Vekton Internal Error! Please report error code 108 to ") +
                                     supportContact + "\n");
        slots.resize(count);
        for (std::size_t j = 0; j < count; ++j) slots[j].assign(handles, slotTerms(handles.data, j));
    }
    auto* made = new TensorWrapper(this, std::move(main), std::move(slots), handles.dimensions(), deterministic);
    scope.commit();
    return made;
}

namespace {

// The highest layer of the terms, at least 0.
int highestLayer(const std::vector<Term*>& terms) {
    int layer = 0;
    for (const Term* t : terms) layer = std::max(layer, t->layer);
    return layer;
}

}  // namespace

TermWrapper* Env::index(const std::vector<TermWrapper*>& indices, TensorWrapper* tensor) {
    // One scenario copy is enough only when neither the elements nor the indices vary; a single
    // stochastic index already calls for sampledCount copies.
    const bool shared = tensor->deterministic && std::all_of(indices.begin(), indices.end(), [](const TermWrapper* h) {
                            return h->main->deterministic;
                        });
    std::size_t slot = 0;
    return buildMirrored(this, indices, shared ? 1 : sampledCount,
                         [&](Env* target, const std::vector<Term*>& terms) -> Term* {
                             return tensor->readArray([&](const auto& array) -> Term* {
                                 using Element = typename std::decay_t<decltype(array)>::value_type;
                                 if constexpr (!std::is_same_v<Element, Term*>) {
                                     return new ConstGenIndex<Element>(target, terms, &array);
                                 } else {
                                     // Elements below the index terms' layer are read through their copies there.
                                     const bool scenario = target != this;
                                     const auto& arrays = tensor->scenarioTerms;
                                     // Only scenario builds advance the slot, so the copies must
                                     // be built in slot order. With 50 arrays copy j reads array
                                     // j; with one array the minimum keeps each copy on array 0.
                                     const NdArray<Term*>* read =
                                         scenario ? arrays[std::min(slot++, arrays.size() - 1)].get() : &array;
                                     const int layer = scenario ? tensor->scenarioLayer : tensor->tensorLayer;
                                     const int above = highestLayer(terms);
                                     // With indices on layer 2 and the tensor on layer 0, the
                                     // elements are read on layer 2; with the tensor on layer 3
                                     // the array stays as it is and the term goes to layer 3.
                                     if (above > layer) read = tensor->onLayer(read, above);
                                     return new GenIndexTensor(target, terms, read, tensor->deterministic,
                                                               scenario ? tensor->scenarioDepth : tensor->tensorDepth,
                                                               std::max(layer, above));
                                 }
                             });
                         });
}

template <class T>
TensorWrapper* Env::constantTensor(NdArray<T> constants) {
    return build<TensorWrapper>(*this, std::move(constants));
}

// The template's body is visible only in this source file, so other sources can link only to the
// element types instantiated here; a further type needs its own line.
template TensorWrapper* Env::constantTensor(NdArray<double> constants);
template TensorWrapper* Env::constantTensor(NdArray<long long> constants);
template TensorWrapper* Env::constantTensor(NdArray<bool> constants);

}  // namespace Vekton_Impl

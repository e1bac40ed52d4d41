#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/env_object.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {

class Term;

// The object behind a Python Tensor: an N-D array either of terms or of
// constants, read only by index terms. A tensor of terms holds its element
// terms once for the environment (all moved to the tensor's layer) and once
// per scenario slot (a single array when every element has one shared
// scenario copy), with the depth and layer an index term over it takes in
// either environment. A constant tensor holds one array of doubles, 64-bit
// integers or bools. Complete when constructed and never changed; the
// environment owns the wrapper, the wrapper owns its arrays, the terms
// belong to the environment.
class TensorWrapper : public EnvObject {
public:
    // Element kinds, which are also the positions of `constantData`'s alternatives.
    enum Kind : int { termKind = 0, doubleKind = 1, integerKind = 2, boolKind = 3 };

    // A tensor of terms of `dimensionCount` levels: registers itself, then
    // computes depths and layers and moves the element terms to their layer.
    TensorWrapper(Env* env, NdArray<Term*> terms, std::vector<NdArray<Term*>> scenarioTerms, int dimensionCount,
                  bool deterministic);
    // A constant tensor of doubles, 64-bit integers or bools; registers itself.
    template <class T>
    TensorWrapper(Env* env, NdArray<T> constants)
        : constantData(std::make_unique<NdArray<T>>(std::move(constants))) {
        setEnv(env);
    }
    // Stores env and appends the wrapper to env's handle list.
    void setEnv(Env* env) override;
    // Fills depth, layer, scenarioDepth and scenarioLayer and carries every
    // element term to the layer of its array.
    void computeDepthAndLayer();

    // The element kind (termKind for a tensor of terms).
    int elementKind() const { return static_cast<int>(constantData.index()); }
    // `array` (the element terms or a scenario array) with every element
    // carried to `layer`, for index terms that lie above the tensor; made
    // once per array and layer and kept with the tensor.
    const NdArray<Term*>* onLayer(const NdArray<Term*>* array, int layer);

    // Calls f with the tensor's array: the element terms of a tensor of
    // terms, else the constants.
    template <class F>
    decltype(auto) readArray(F&& f) const {
        return std::visit(
            [&](const auto& constants) -> decltype(auto) {
                if constexpr (std::is_same_v<std::decay_t<decltype(constants)>, std::monostate>)
                    return f(static_cast<const NdArray<Term*>&>(*terms));
                else
                    return f(*constants);
            },
            constantData);
    }

    std::variant<std::monostate, std::unique_ptr<NdArray<double>>, std::unique_ptr<NdArray<long long>>,
                 std::unique_ptr<NdArray<bool>>>
        constantData;                                         // the constants, by kind; none for terms
    std::unique_ptr<NdArray<Term*>> terms;                    // element terms; null for constants
    std::vector<std::unique_ptr<NdArray<Term*>>> scenarioTerms;  // per scenario slot, or one shared
    int dimensionCount = 0;                                   // nesting depth of the lists of terms
    bool deterministic = true;                                // every element term is deterministic
    int tensorDepth = 0;                                      // 1 + deepest element term
    int scenarioDepth = 0;                                    // 1 + deepest scenario element term
    int tensorLayer = 0;                                      // layer of every element term
    int scenarioLayer = 0;                                    // highest scenario element layer
    std::map<std::pair<const NdArray<Term*>*, int>, std::unique_ptr<NdArray<Term*>>>
        layerArrays;  // arrays carried to a higher layer, by source array and layer
};

}  // namespace Vekton_Impl

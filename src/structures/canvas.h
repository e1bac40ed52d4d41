#pragma once

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/env_object.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {

class ReferenceTerm;
class TermWrapper;

// The object behind a Python Canvas: an N-D array (1 to 6 dimensions) either
// of element references, which stand for term handles and which an
// assignment re-points, or of constants. A canvas of references holds one
// array for the environment (every reference carried to the canvas's layer)
// and, with a scenario environment, its arrays for the scenario slots (one
// shared array, or one per slot for an assignment's result). Its depth and
// layer numbers are those the terms read over it start from. Complete when
// constructed; only the targets of its references change later. The
// environment owns the wrapper and the references; the wrapper owns its
// arrays.
class CanvasWrapper : public EnvObject {
public:
    // Element kinds, which are also the positions of `constantData`'s alternatives.
    enum Kind : int { termKind = 0, doubleKind = 1, integerKind = 2, boolKind = 3 };
    using Elements = NdArray<ReferenceTerm*>;

    // A canvas of new references to the handles (main array) and to the
    // handles of each scenario list (one scenario array each); registers itself.
    CanvasWrapper(Env* env, const NdArray<TermWrapper*>& handles,
                  const std::vector<const NdArray<TermWrapper*>*>& scenarioHandles, bool deterministic);
    // A canvas over ready element arrays (taken over); deterministic when
    // every element's target is; registers itself.
    CanvasWrapper(Env* env, Elements elements, std::vector<Elements> scenarioElements);
    // A constant canvas of doubles, 64-bit integers or bools; enters the
    // handle list only.
    template <class T>
    CanvasWrapper(Env* env, NdArray<T> constants)
        : constantData(std::make_unique<NdArray<T>>(std::move(constants))) {
        dimensionCount = std::get<std::unique_ptr<NdArray<T>>>(constantData)->dimensions();
        setEnv(env);
    }
    // Stores env and appends the wrapper to env's handle list.
    void setEnv(Env* env) override;

    // The element kind (termKind for a canvas of references).
    int elementKind() const { return static_cast<int>(constantData.index()); }
    // The canvas with `axes[j]` fixed at `values[j]`; a canvas of references
    // shares its references with this one.
    CanvasWrapper* slice(const std::vector<int>& axes, const std::vector<int>& values);
    // New handles, one per element in the canvas's shape, that read the
    // elements; `dimensions` must be the canvas's number of dimensions.
    NdArray<TermWrapper*> unpack(int dimensions);
    // A canvas of references to new constant handles of this canvas's data.
    CanvasWrapper* materialize();
    // A copy on `layer` with its own arrays, the main references carried there.
    CanvasWrapper* layerCopy(int layer) const;
    // Calls f with the constant array of a constant canvas and returns its
    // R; a canvas of references raises internal error `errorNumber` instead.
    template <class R, class F>
    R readConstants(F&& f, int errorNumber) const {
        return std::visit(
            [&](const auto& constants) -> R {
                if constexpr (std::is_same_v<std::decay_t<decltype(constants)>, std::monostate>)
                    throw noConstants(errorNumber);
                else
                    return f(*constants);
            },
            constantData);
    }
    // The internal error of a constant operation on a canvas without constants.
    static std::runtime_error noConstants(int errorNumber);

    std::variant<std::monostate, std::unique_ptr<NdArray<double>>, std::unique_ptr<NdArray<long long>>,
                 std::unique_ptr<NdArray<bool>>>
        constantData;                                      // the constants, by kind; none for references
    std::unique_ptr<Elements> elements;                    // main references; null for constants
    std::vector<std::unique_ptr<Elements>> scenarioElements;  // references in the scenario environment
    int dimensionCount = 0;                                // number of dimensions
    bool sharedScenario = true;                            // at most one scenario array
    bool deterministic = true;                             // every element stands for a deterministic term
    int canvasDepth = 0;                                   // depth the main terms over the canvas start from
    int scenarioDepth = 0;                                 // the same in the scenario environment
    int canvasLayer = 0;                                   // layer of every main reference
    int scenarioLayer = 0;                                 // highest scenario reference layer

private:
    // A copy of `source`'s numbers and flags without arrays (the layer copy's start).
    CanvasWrapper(const CanvasWrapper& source, int layer);
    // New references to the handles: in the canvas's environment for the
    // main array, else in the scenario environment (following slot 0).
    Elements makeElements(const NdArray<TermWrapper*>& handles, bool main);
    // Fills the depth and layer numbers and carries the main references to `canvasLayer`.
    void computeDepthAndLayer();
    // Enters the canvas in the handle list and the canvas registry.
    void enter();
};

}  // namespace Vekton_Impl

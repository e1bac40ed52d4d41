// Canvas members of the facade: canvases of terms and of constants, the
// index term that reads one element of a canvas, and assignment into one.

#include <algorithm>
#include <stdexcept>

#include "api/env.h"
#include "api/term_wrapper.h"
#include "engine/env.h"
#include "structures/canvas.h"

namespace Vekton {

namespace {

constexpr const char* foreignAssignmentTermText =
    "Assignemnt constructor called on terms that do not share the same environment!\n";

// The wrapper of a term of `env` given to an assignment; an empty one is refused.
Vekton_Impl::TermWrapper* assignedHandle(const Term& term, Vekton_Impl::Env* env)
{
    // checked() throws for an empty or ended term, so the env comparison reads a live wrapper.
    Vekton_Impl::TermWrapper* handle = term.ref().checked();
    if (handle->env != env) throw std::runtime_error(foreignAssignmentTermText);
    return handle;
}

}  // namespace

// The canvas receives link_ as well, the shared record through which handles learn that the
// environment has ended.
Canvas Env::canvasOfTerms(const Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>& handles)
{
    return Canvas(requireEnv()->canvas(handles), link_);
}

template <class T>
Canvas Env::constantCanvas(Vekton_Impl::NdArray<T> constants)
{
    return Canvas(requireEnv()->constantCanvas(std::move(constants)), link_);
}

// The template body is visible only in this source file, so other sources can link only against
// the element types instantiated here. A new element type needs its own line.
template Canvas Env::constantCanvas(Vekton_Impl::NdArray<long long> constants);
template Canvas Env::constantCanvas(Vekton_Impl::NdArray<double> constants);
template Canvas Env::constantCanvas(Vekton_Impl::NdArray<bool> constants);

Term Env::index(const std::vector<Term>& indices, const Canvas& canvas)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    const std::vector<Vekton_Impl::TermWrapper*> handles = indexHandles(indices);
    Vekton_Impl::CanvasWrapper* wrapper = canvas.live();
    // Both wrappers must belong to the same engine environment, since the canvas wrapper is handed
    // to env as a raw pointer.
    if (wrapper->env != env)
        throw std::runtime_error("Index operator on a canvas that does not share the same environment!\n");
    return made(env->index(handles, wrapper));
}

Canvas Env::assignment(const Canvas& canvas, const std::vector<std::vector<Term>>& indices,
                       const std::vector<Term>& values)
{
    // Empty values count as absent. With values {x, empty, y}, given is 2 and exactly two index
    // tuples are expected.
    const auto given = std::count_if(values.begin(), values.end(), [](const Term& v) { return !v.ref().empty(); });
    if (indices.size() != static_cast<std::size_t>(given))
        throw std::runtime_error("Assignment Error! number of indices must match number of values to be assigned!");
    // Each tuple needs one index per dimension, so a canvas of two dimensions takes tuples of
    // exactly 2 terms.
    for (const auto& tuple : indices) {
        if (tuple.size() != static_cast<std::size_t>(canvas.live()->dimensionCount))
            throw std::runtime_error("Assignment Error! Numbef of indexes does not match Canvas dimensionality!");
    }
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Canvas();
    if (canvas.live()->env != env)
        throw std::runtime_error(
            "Assignemnt constructor called on Canvas of Terms that do not share the same environment!\n");
    std::vector<std::vector<Vekton_Impl::TermWrapper*>> tuples;
    tuples.reserve(indices.size());
    for (const auto& tuple : indices) {
        tuples.emplace_back();
        for (const Term& index : tuple) tuples.back().push_back(assignedHandle(index, env));
    }
    std::vector<Vekton_Impl::TermWrapper*> assigned;
    // Skipping the same empty values as the count above keeps assigned[k] matched with tuples[k]:
    // for {x, empty, y}, x takes tuple 0 and y takes tuple 1.
    for (const Term& value : values) {
        if (!value.ref().empty()) assigned.push_back(assignedHandle(value, env));
    }
    return Canvas(env->assignment(canvas.live(), tuples, assigned), link_);
}

}  // namespace Vekton

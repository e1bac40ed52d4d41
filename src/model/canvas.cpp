// Canvas factories: canvases of handles and of constants, the registry of
// canvas copies by layer, indexing a canvas and assigning into one.
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/reference_term.h"
#include "model/frame.h"
#include "structures/assignment.h"
#include "structures/canvas.h"
#include "structures/canvas_element.h"

namespace Vekton_Impl {

CanvasWrapper* Env::canvas(const NdArray<TermWrapper*>& handles) {
    FactoryScope scope(*this);
    // An empty canvas counts as deterministic, since all_of holds over no elements.
    const bool deterministic = std::all_of(handles.data.begin(), handles.data.end(),
                                           [](const TermWrapper* h) { return h->main->deterministic; });
    // The scenario side gets the same handles as the main one, as a list of one array; without a
    // scenario environment the list stays empty.
    std::vector<const NdArray<TermWrapper*>*> scenarioHandles;
    if (scenarioEnv) scenarioHandles.push_back(&handles);
    auto* made = new CanvasWrapper(this, handles, scenarioHandles, deterministic);
    scope.commit();
    return made;
}

template <class T>
CanvasWrapper* Env::constantCanvas(NdArray<T> constants) {
    return build<CanvasWrapper>(*this, std::move(constants));
}

// The template's body is in this source file, so a canvas of another constant type needs its own
// instantiation here.
template CanvasWrapper* Env::constantCanvas(NdArray<double> constants);
template CanvasWrapper* Env::constantCanvas(NdArray<long long> constants);
template CanvasWrapper* Env::constantCanvas(NdArray<bool> constants);

// Points (key, layer) at the position the new entry is about to take; an earlier entry for the
// pair stays in canvases. With three canvases and the pair at 1, the pair moves to 3, and undo
// drops entry 3 and restores 1. Undo needs entries added later to be popped already.
void Env::registerCanvas(CanvasWrapper* key, int layer, CanvasWrapper* entry) {
    const auto at = std::make_pair(key, layer);
    auto found = canvasIndex.find(at);
    const bool existed = found != canvasIndex.end();
    const int before = existed ? found->second : -1;
    canvasIndex[at] = static_cast<int>(canvases.size());
    canvases.push_back(entry);
    recordUndo([this, at, existed, before] {
        canvases.pop_back();
        if (existed)
            canvasIndex[at] = before;
        else
            canvasIndex.erase(at);
    });
}

// A canvas at layer 2 answers for layers 0 to 2 itself, while layer 3 takes a copy. The copy is
// registered under the canvas asked for, so the next request for that layer finds it.
CanvasWrapper* Env::canvasForLayer(CanvasWrapper* canvas, int layer) {
    // A constant canvas has no layer: it serves every layer itself.
    if (!canvas->elements || canvas->canvasLayer >= layer) return canvas;
    auto found = canvasIndex.find({canvas, layer});
    if (found != canvasIndex.end()) return canvases[found->second];
    CanvasWrapper* copy = canvas->layerCopy(layer);
    registerCanvas(canvas, layer, copy);
    return copy;
}

TermWrapper* Env::index(const std::vector<TermWrapper*>& indices, CanvasWrapper* canvas) {
    FactoryScope scope(*this);
    // The canvas must reach the highest layer among the indices: indices at layers 0 and 2 over a
    // canvas of handles at layer 1 read its copy for layer 2.
    int highest = 0;
    for (const TermWrapper* h : indices) highest = std::max(highest, h->main->layer);
    CanvasWrapper* c = canvasForLayer(canvas, highest);
    const bool deterministicIndices =
        std::all_of(indices.begin(), indices.end(), [](const TermWrapper* h) { return h->main->deterministic; });
    // With canvas and indices all deterministic, the count is raised to cover every scenario
    // array: a sampled count of 1 and 4 arrays give 4.
    int copies = sampledCount;
    if (c->deterministic && deterministicIndices)
        copies = std::max(copies, static_cast<int>(c->scenarioElements.size()));
    const bool det = c->sharedScenario && c->deterministic;
    // Relies on buildMirrored making the main term first and then the copies in slot order: the
    // main call leaves slot alone, so the first copy gets slot 0.
    int slot = -1;
    TermWrapper* made =
        buildMirrored(this, indices, copies, [&](Env* target, const std::vector<Term*>& terms) -> Term* {
            if (!c->elements) {
                return c->readConstants<Term*>(
                    [&](const auto& constants) -> Term* {
                        using Element = typename std::decay_t<decltype(constants)>::value_type;
                        return new ConstGenIndex<Element>(target, terms, &constants);
                    },
                    target == this ? 170 : 171);
            }
            if (target == this) return new GenIndex(target, terms, c->elements.get(), det, c->canvasDepth,
                                                    c->canvasLayer, -1);
            ++slot;
            const auto& arrays = c->scenarioElements;
            // Slots past the last array reuse it: with a single array every slot reads array 0.
            const auto* array = arrays[std::min(static_cast<std::size_t>(slot), arrays.size() - 1)].get();
            return new GenIndex(target, terms, array, det, c->scenarioDepth, c->scenarioLayer, slot);
        });
    scope.commit();
    return made;
}

CanvasWrapper* Env::assignment(CanvasWrapper* canvas, const std::vector<std::vector<TermWrapper*>>& indices,
                               const std::vector<TermWrapper*>& values) {
    FactoryScope scope(*this);
    // The assignment takes reference terms as inputs, which a constant canvas lacks until it is
    // materialized.
    CanvasWrapper* c = canvas->elements ? canvas : canvas->materialize();
    std::vector<TermWrapper*> indexHandles;
    for (const auto& tuple : indices) indexHandles.insert(indexHandles.end(), tuple.begin(), tuple.end());
    // The canvas's references of one array, then the index terms.
    const auto inputs = [](const NdArray<ReferenceTerm*>& array, std::vector<Term*> indexTerms) {
        std::vector<Term*> terms(array.data.begin(), array.data.end());
        terms.insert(terms.end(), indexTerms.begin(), indexTerms.end());
        return terms;
    };
    auto* main = new AssignmentObject(this, inputs(*c->elements, mainTerms(indexHandles)), c->elements.get(), values);
    std::vector<NdArray<ReferenceTerm*>> slots;
    if (scenarioEnv && !c->scenarioElements.empty()) {
        // Enough copies for the canvas and each index: one array and an index with 50 copies give
        // 50 assignments, all over array 0.
        std::size_t copies = c->scenarioElements.size();
        for (const TermWrapper* h : indexHandles) copies = std::max(copies, h->scenarioCount());
        for (std::size_t i = 0; i < copies; ++i) {
            const auto& array = *c->scenarioElements[std::min(i, c->scenarioElements.size() - 1)];
            auto* copy = new AssignmentObject(scenarioEnv.get(), inputs(array, slotTerms(indexHandles, i)), &array,
                                              values);
            slots.push_back(copy->output);
        }
    }
    auto* made = new CanvasWrapper(this, main->output, std::move(slots));
    made->deterministic = main->deterministic;
    scope.commit();
    return made;
}

}  // namespace Vekton_Impl

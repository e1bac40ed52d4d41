/*
 * Builds and copies canvases, which hold either constants or arrays of references to term handles.
 * Both public constructors for references first settle the depth and layer numbers from the
 * elements, then enter the canvas with the environment. Slicing and materializing go back through
 * those constructors, while a layer copy takes over its source's numbers instead. Unpacking reads
 * those same numbers to place new reading terms above the canvas. Main arrays follow the handles'
 * main terms; scenario arrays follow their scenario terms and are numbered separately.
 */
#include "structures/canvas.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "api/term_wrapper.h"
#include "core/reference_term.h"
#include "engine/build_scope.h"
#include "engine/env.h"
#include "engine/support_contact.h"
#include "structures/canvas_element.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The constant of one element, bools as bools (unpacking) or as 64-bit integers (materializing).
Value constantValue(double x, bool) { return Value(x, 0); }
Value constantValue(long long x, bool) { return Value(x, 0); }
Value constantValue(bool x, bool asBool) { return asBool ? Value(x) : Value(x ? 1LL : 0LL, 0); }

}  // namespace

std::runtime_error CanvasWrapper::noConstants(int errorNumber) {
    return std::runtime_error("Error in CanvasWrapper! Please report internal error " + std::to_string(errorNumber) +
                              " to " + supportContact + "!\n");
}

// Env must be stored before any element is made, because makeElements takes its target environment
// from it. The depth and layer members still hold their initial 0 at that point, so each new
// reference is placed by its handle's term alone: a term of depth 3 gives a reference of depth
// max(3, 1) + 1 = 4.
CanvasWrapper::CanvasWrapper(Env* e, const NdArray<TermWrapper*>& handles,
                             const std::vector<const NdArray<TermWrapper*>*>& scenarioHandles, bool isDeterministic)
    : dimensionCount(handles.dimensions()), sharedScenario(scenarioHandles.size() <= 1),
      deterministic(isDeterministic) {
    env = e;
    elements = std::make_unique<Elements>(makeElements(handles, true));
    for (const NdArray<TermWrapper*>* list : scenarioHandles)
        scenarioElements.push_back(std::make_unique<Elements>(makeElements(*list, false)));
    // The numbers must be final before enter(), which registers the canvas under canvasLayer.
    computeDepthAndLayer();
    enter();
}

// The slot count is read in the initializer list, before the body moves the slot arrays out. The
// references are taken as they are, so a slice shares them with its source.
CanvasWrapper::CanvasWrapper(Env* e, Elements main, std::vector<Elements> slots)
    : elements(std::make_unique<Elements>(std::move(main))), sharedScenario(slots.size() <= 1) {
    env = e;
    dimensionCount = elements->dimensions();
    for (Elements& slot : slots) scenarioElements.push_back(std::make_unique<Elements>(std::move(slot)));
    computeDepthAndLayer();
    // Only main targets are tested, and a canvas without elements counts as deterministic.
    deterministic = std::all_of(elements->data.begin(), elements->data.end(),
                                [](const ReferenceTerm* r) { return r->target->main->deterministic; });
    enter();
}

// Registers nothing and leaves the arrays empty; layerCopy fills them and then calls setEnv.
CanvasWrapper::CanvasWrapper(const CanvasWrapper& source, int layer)
    : dimensionCount(source.dimensionCount), sharedScenario(source.sharedScenario),
      deterministic(source.deterministic), canvasDepth(source.canvasDepth), scenarioDepth(source.scenarioDepth),
      canvasLayer(layer), scenarioLayer(source.scenarioLayer) {
    env = source.env;
}

// Each call adds another entry to the handle list, so a canvas should pass through here once.
void CanvasWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

void CanvasWrapper::enter() {
    setEnv(env);
    env->registerCanvas(this, canvasLayer);
}

CanvasWrapper::Elements CanvasWrapper::makeElements(const NdArray<TermWrapper*>& handles, bool main) {
    Env* target = main ? env : env->scenarioEnv.get();
    std::vector<ReferenceTerm*> references;
    references.reserve(handles.size());
    for (TermWrapper* h : handles.data) {
        // Scenario references take their depth and layer from the handle's slot 0 term, whichever
        // scenario list is being built.
        const Term* t = main ? h->main : h->scenarioTerm(0);
        const int depth = main ? canvasDepth : scenarioDepth;
        const int layer = main ? canvasLayer : scenarioLayer;
        references.push_back(new ReferenceTerm(target, std::max(t->depth, depth + 1) + 1, std::max(t->layer, layer), h));
    }
    Elements made;
    made.assign(handles, references);
    return made;
}

// Main depth counts only the target terms, whereas scenario depth also counts the references. With
// one target term of depth 5 and its reference at 6, canvasDepth becomes 6 and scenarioDepth 7.
void CanvasWrapper::computeDepthAndLayer() {
    canvasDepth = 0;
    canvasLayer = 0;
    for (const ReferenceTerm* r : elements->data) {
        canvasDepth = std::max(canvasDepth, r->target->main->depth);
        canvasLayer = std::max({canvasLayer, r->layer, r->target->main->layer});
    }
    ++canvasDepth;
    // Needs the maximum over all elements, so it can run only after the loop has finished.
    env->transduceReferences(elements->data, canvasLayer);
    scenarioDepth = 0;
    scenarioLayer = 0;
    for (std::size_t i = 0; i < scenarioElements.size(); ++i) {
        for (const ReferenceTerm* r : scenarioElements[i]->data) {
            // Array i is measured against the terms of slot i, since each array may stand for a
            // different slot.
            const Term* t = r->target->scenarioTerm(i);
            scenarioDepth = std::max({scenarioDepth, r->depth, t->depth});
            scenarioLayer = std::max({scenarioLayer, r->layer, t->layer});
        }
    }
    ++scenarioDepth;
}

// For references only the arrays of pointers are new, so re-pointing an element later shows in
// both canvases. The commit comes last; an exception on the way leaves the scope uncommitted.
CanvasWrapper* CanvasWrapper::slice(const std::vector<int>& axes, const std::vector<int>& values) {
    FactoryScope scope(*env);
    CanvasWrapper* made = nullptr;
    if (elements) {
        Elements main = elements->slice(axes, values);
        std::vector<Elements> slots;
        for (const auto& slot : scenarioElements) slots.push_back(slot->slice(axes, values));
        made = new CanvasWrapper(env, std::move(main), std::move(slots));
    } else {
        made = readConstants<CanvasWrapper*>(
            [&](const auto& constants) { return new CanvasWrapper(env, constants.slice(axes, values)); }, 701);
    }
    scope.commit();
    return made;
}

NdArray<TermWrapper*> CanvasWrapper::unpack(int dimensions) {
    // Internal error numbers indexed by dimensions - 1, so the table covers 1 to 6 dimensions; 4
    // and 5 share a number.
    static const int internalErrors[] = {707, 708, 709, 710, 710, 711};
    if (dimensions != (elements ? elements->dimensions() : dimensionCount))
        throw std::runtime_error("Called to_" + std::to_string(dimensions) + "d on Canvas that is not " +
                                 std::to_string(dimensions) + "-D!\n");
    FactoryScope scope(*env);
    std::vector<TermWrapper*> handles;
    NdArray<TermWrapper*> result;
    if (!elements) {
        readConstants<void>(
            [&](const auto& constants) {
                for (const auto x : constants.data) handles.push_back(env->makeConstant(constantValue(x, true)));
                result.assign(constants, handles);
            },
            internalErrors[dimensions - 1]);
        scope.commit();
        return result;
    }
    // Several scenario arrays mean that elements may differ by slot, so the handles are then not
    // deterministic even if every main target is.
    const bool det = sharedScenario && deterministic;
    for (ReferenceTerm* r : elements->data) {
        auto* h = new TermWrapper(env);
        // Slot -1 makes the term follow the main term of whatever the element stands for,
        // including after a re-pointing.
        h->main = new Deref(env, r, det, canvasDepth + 1, canvasLayer, -1);
        handles.push_back(h);
    }
    Env* scenario = env->scenarioEnv.get();
    if (scenario != nullptr && !scenarioElements.empty()) {
        // Non-deterministic elements get one term per scenario slot, each
        // following its slot; otherwise one term per scenario array.
        const std::size_t arrays = scenarioElements.size();
        // A deterministic canvas has a single array here and gets one term per element. Otherwise
        // one array with sampledCount 100 gives 100 terms per element, all reading that array but
        // each following its own slot j.
        const std::size_t copies = det ? arrays : std::max(arrays, static_cast<std::size_t>(env->sampledCount));
        for (std::size_t j = 0; j < copies; ++j) {
            // Slots beyond the last array reuse the last one. Looping over slots on the outside
            // keeps scenarioTerms[j] of each handle tied to slot j, and entry p of an array
            // belongs to handle p because all arrays share one flat order.
            const Elements& slot = *scenarioElements[std::min(j, arrays - 1)];
            for (std::size_t p = 0; p < slot.size(); ++p)
                handles[p]->scenarioTerms.push_back(new Deref(scenario, slot.data[p], det, scenarioDepth + 1,
                                                              scenarioLayer, static_cast<int>(j)));
        }
    }
    result.assign(*elements, handles);
    scope.commit();
    return result;
}

// One handle per constant serves both the main and the scenario reference. Without a scenario
// environment the slot list stays empty. A canvas of references raises internal error 702.
CanvasWrapper* CanvasWrapper::materialize() {
    return readConstants<CanvasWrapper*>([&](const auto& constants) {
        std::vector<TermWrapper*> handles;
        std::vector<ReferenceTerm*> references;
        for (const auto x : constants.data) {
            TermWrapper* h = env->makeConstant(constantValue(x, false));
            handles.push_back(h);
            references.push_back(new ReferenceTerm(env, std::max(h->main->depth, canvasDepth) + 1,
                                                   std::max(h->main->layer, canvasLayer), h));
        }
        Elements main;
        main.assign(constants, references);
        std::vector<Elements> slots;
        if (Env* scenario = env->scenarioEnv.get()) {
            references.clear();
            for (TermWrapper* h : handles) {
                const Term* t = h->scenarioTerm(0);
                references.push_back(new ReferenceTerm(scenario, std::max(t->depth, scenarioDepth) + 1,
                                                       std::max(t->layer, scenarioLayer), h));
            }
            slots.emplace_back();
            slots.back().assign(constants, references);
        }
        return new CanvasWrapper(env, std::move(main), std::move(slots));
    }, 702);
}

// Requires a canvas of references, as it dereferences elements. Depth numbers are copied, not
// recomputed, and the copy enters the handle list but not the canvas registry. Scenario arrays are
// duplicated as pointers to the same references.
CanvasWrapper* CanvasWrapper::layerCopy(int layer) const {
    auto* copy = new CanvasWrapper(*this, layer);
    copy->elements = std::make_unique<Elements>(*elements);
    for (const auto& slot : scenarioElements) copy->scenarioElements.push_back(std::make_unique<Elements>(*slot));
    copy->setEnv(env);
    env->transduceReferences(copy->elements->data, layer);
    return copy;
}

}  // namespace Vekton_Impl

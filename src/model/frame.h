#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "api/term_wrapper.h"
#include "core/slot_column.h"
#include "engine/build_scope.h"
#include "engine/env.h"

namespace Vekton_Impl {

// Main terms of the handles, in handle order.
std::vector<Term*> mainTerms(const std::vector<TermWrapper*>& handles);

// The terms that stand for the handles in scenario slot `slot`, in handle order.
std::vector<Term*> slotTerms(const std::vector<TermWrapper*>& handles, std::size_t slot);

// Number of scenario copies when the inputs decide: one shared copy when the
// main term of every input is deterministic (an empty list included), else one
// per scenario slot.
int inputsRuleCopies(const Env& env, const std::vector<TermWrapper*>& inputs);

// Where the fast paths are checked, checks the column of scenario slots
// the handle just took against copies of its kind in its first slots,
// copy j made by `copyIn(j)` over the inputs' terms for slot j as a
// handle without a column would hold it; elsewhere does nothing.
template <class CopyIn>
void checkSlotsByCopies([[maybe_unused]] TermWrapper* handle, [[maybe_unused]] CopyIn copyIn) {
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    auto* column = dynamic_cast<SlotColumn*>(handle->column());
    if (column == nullptr) return;
    std::vector<Term*> copies;
    for (int j = 0; j < column->slots()->size() && j < SlotColumn::checkedSlots; ++j) copies.push_back(copyIn(j));
    column->checkAgainst(std::move(copies));
#endif
}

// The frame every term factory follows: a new handle registered first, its
// main term built in `env` over the inputs' main terms, then, with a scenario
// environment, one copy there when `copies` is 1, else the handle's column of
// slots where its kind has a slot form (Env::makeSlotColumn, its inputs
// switched by `conditionsOf(j)` in slot j where the kind's inputs switch),
// else `copies` copies built there in slot order, copy j over the inputs'
// terms for slot j. `build(target, terms)` makes one term in `target`. A
// throw anywhere leaves both environments as they were.
template <class Build>
TermWrapper* buildMirrored(Env* env, const std::vector<TermWrapper*>& inputs, int copies, Build build,
                           const std::function<std::unique_ptr<InputConditions>(int)>& conditionsOf = {}) {
    FactoryScope scope(*env);
    auto* handle = new TermWrapper(env);
    handle->main = build(env, mainTerms(inputs));
    Env* scenario = env->scenarioEnv.get();
    if (scenario != nullptr && (copies <= 1 || !env->makeSlotColumn(handle, inputs, conditionsOf))) {
        for (int j = 0; j < copies; ++j)
            handle->scenarioTerms.push_back(build(scenario, slotTerms(inputs, static_cast<std::size_t>(j))));
    } else if (scenario != nullptr) {
        checkSlotsByCopies(handle, [&](int j) { return build(scenario, slotTerms(inputs, static_cast<std::size_t>(j))); });
    }
    scope.commit();
    return handle;
}

// A structure of class S over the handles' main terms and its copies in the
// scenario environment (one shared copy when every handle is deterministic,
// else one per slot, copy j over the handles' terms for slot j), all made
// with the same parameters, and a new handle W(env, main, copies) over them.
// A throw anywhere leaves both environments as they were.
template <class S, class W, class... Parameters>
W* buildMirroredStructure(Env& env, const std::vector<TermWrapper*>& handles, const Parameters&... parameters) {
    FactoryScope scope(env);
    auto* main = new S(&env, mainTerms(handles), parameters...);
    std::vector<S*> copies;
    if (Env* scenario = env.scenarioEnv.get()) {
        const int count = inputsRuleCopies(env, handles);
        for (int j = 0; j < count; ++j)
            copies.push_back(new S(scenario, slotTerms(handles, static_cast<std::size_t>(j)), parameters...));
    }
    auto* wrapper = new W(&env, main, std::move(copies));
    scope.commit();
    return wrapper;
}

}  // namespace Vekton_Impl

/*
 * Turns lists of handles into the terms a factory builds over, decides how many scenario copies
 * the inputs call for, and tries to hold a handle's scenario slots in one column. buildMirrored
 * takes main terms first, then asks makeSlotColumn when more than one copy is wanted, and falls
 * back to slotTerms copy by copy when that returns false. makeConstant passes no inputs and one
 * copy, so it never asks for a column.
 */
#include "model/frame.h"

#include <limits>
#include <utility>

#include "core/constant_data.h"
#include "core/slot_column.h"

namespace Vekton_Impl {

std::vector<Term*> mainTerms(const std::vector<TermWrapper*>& handles) {
    std::vector<Term*> terms;
    terms.reserve(handles.size());
    for (TermWrapper* h : handles) terms.push_back(h->main);
    return terms;
}

std::vector<Term*> slotTerms(const std::vector<TermWrapper*>& handles, std::size_t slot) {
    std::vector<Term*> terms;
    terms.reserve(handles.size());
    for (TermWrapper* h : handles) terms.push_back(h->scenarioTerm(slot));
    return terms;
}

int inputsRuleCopies(const Env& env, const std::vector<TermWrapper*>& inputs) {
    for (const TermWrapper* h : inputs)
        if (!h->main->deterministic) return env.sampledCount;
    return 1;
}

bool Env::makeSlotColumn(TermWrapper* handle, const std::vector<TermWrapper*>& inputs,
                         const std::function<std::unique_ptr<InputConditions>(int)>& conditionsOf) {
    auto* kind = dynamic_cast<Composite*>(handle->main);
    // Each false return comes before the column is made, so the caller can still build separate
    // copies on the untouched handle.
    if (kind == nullptr || kind->slotStateWords() < 0) return false;
    // Switched inputs need their conditions, and a row number for each input and slot.
    std::unique_ptr<SlotSwitches> switches = kind->slotSwitches(sampledCount);
    if (switches != nullptr &&
        (!conditionsOf || static_cast<long long>(inputs.size()) * sampledCount > std::numeric_limits<int>::max()))
        return false;
    std::vector<std::vector<Term*>> terms;
    terms.reserve(inputs.size());
    for (const TermWrapper* h : inputs) {
        if (h->scenarioTerms.size() == 1 || h->scenarioTerms.size() == static_cast<std::size_t>(sampledCount))
            terms.emplace_back(h->scenarioTerms.begin(), h->scenarioTerms.end());
        else return false;
    }
    // Read before the move below, which leaves `switches` null.
    const bool switched = switches != nullptr;
    auto* column = new SlotColumn(scenarioEnv.get(), kind, terms, sampledCount, std::move(switches));
    if (switched) column->tie(conditionsOf);
    handle->setColumn(column);
    return true;
}

TermWrapper* Env::makeConstant(const DataStructures::Value& value) {
    return buildMirrored(this, {}, 1, [&value](Env* target, const std::vector<Term*>&) -> Term* {
        return new ConstantData(target, value);
    });
}

}  // namespace Vekton_Impl

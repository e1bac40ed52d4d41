// The order statistic over a list of terms: the value at a place in sorted
// order and its position, in the environment and in every scenario slot.
#include <stdexcept>

#include "core/mutable_data.h"
#include "model/frame.h"
#include "stochastic/order_statistic.h"

namespace Vekton_Impl {

namespace {

constexpr const char* emptyList = "Order statistic over an empty list of terms!\n";

}  // namespace

// Turns the plain index into a constant handle and passes it to the overload below. The outer
// scope spans both steps, so a throw in the second takes back the constant too.
std::vector<TermWrapper*> Env::ithValue(long long index, const std::vector<TermWrapper*>& handles, bool largest) {
    if (handles.empty()) throw std::runtime_error(emptyList);
    FactoryScope scope(*this);
    std::vector<TermWrapper*> made = ithValue(makeConstant(DataStructures::Value(index, 0)), handles, largest);
    scope.commit();
    return made;
}

std::vector<TermWrapper*> Env::ithValue(TermWrapper* index, const std::vector<TermWrapper*>& handles, bool largest) {
    if (handles.empty()) throw std::runtime_error(emptyList);
    FactoryScope scope(*this);
    // The index goes first: for handles {a, b} the term is built over {index, a, b}, in the main
    // build and in each slot.
    std::vector<TermWrapper*> all{index};
    all.insert(all.end(), handles.begin(), handles.end());
    auto* value = new TermWrapper(this);
    auto* position = new TermWrapper(this);
    auto* main = new IthValue(this, mainTerms(all), largest);
    value->main = main;
    position->main = main->position;
    if (scenarioEnv) {
        // Both lists grow in the same pass, so entry j of `value` and entry j of `position` come
        // from the same IthValue copy.
        const int copies = main->deterministic ? 1 : sampledCount;
        for (int slot = 0; slot < copies; ++slot) {
            auto* copy = new IthValue(scenarioEnv.get(), slotTerms(all, static_cast<std::size_t>(slot)), largest);
            value->scenarioTerms.push_back(copy);
            position->scenarioTerms.push_back(copy->position);
        }
    }
    scope.commit();
    return {value, position};
}

}  // namespace Vekton_Impl

/*
 * Creates a permutation as a wrapper over position and element handles, with short forms for n <=
 * 0 and n == 1. For larger n, the element handles record where each element stands, which is the
 * inverse of the start order. They are listed in permutationElements before the position terms are
 * made, because those are given the list's index. Changes to the environment's size limit and
 * lists are paired with undo steps, so a throw before the commit reverts them.
 */
#include <stdexcept>
#include <vector>

#include "core/mutable_data.h"
#include "model/frame.h"
#include "structures/permutation_wrapper.h"

namespace Vekton_Impl {

namespace {

// Refuses an initial order of n >= 1 positions that is not empty and not a
// permutation of 0 .. n-1; the first offending value decides the text.
void checkOrder(int n, const std::vector<int>& order) {
    if (order.empty()) return;
    if (order.size() != static_cast<std::size_t>(n))
        throw std::runtime_error("Permutation initialization fails!\nMust specify n values\n");
    // With exactly n values, all in range and none repeated, every number in 0 .. n-1 must occur.
    // For n = 3, {0, 2, 2} is refused at its third value.
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    for (int v : order) {
        if (v < 0 || v >= n)
            throw std::runtime_error("Permutation initialization fails!\nAll values must be between 0 and n-1\n");
        if (seen[static_cast<std::size_t>(v)])
            throw std::runtime_error(
                "Permutation initialization fails!\nInitialization does nor define a permutation\n");
        seen[static_cast<std::size_t>(v)] = true;
    }
}

// A handle over a new datum holding the position of one element, with one
// copy in the scenario environment.
TermWrapper* elementHandle(Env& env, int position) {
    const DataStructures::Value value(static_cast<long long>(position), 0);
    auto* handle = new TermWrapper(&env);
    handle->main = new MutableData(&env, 0, 0, value);
    if (Env* scenario = env.scenarioEnv.get()) handle->scenarioTerms.push_back(new MutableData(scenario, 0, 0, value));
    return handle;
}

}  // namespace

EfficientPermutationWrapper* Env::permutation(int n, const std::vector<int>& order) {
    // Checked before the scope opens and anything is made. For n <= 0 the order is not looked at.
    if (n >= 1) checkOrder(n, order);
    FactoryScope scope(*this);
    const int previousMax = maxPermutationSize;
    if (n > maxPermutationSize) {
        maxPermutationSize = n;
        recordUndo([this, previousMax] { maxPermutationSize = previousMax; });
    }
    EfficientPermutationWrapper* wrapper = nullptr;
    if (n <= 0) {
        wrapper = new EfficientPermutationWrapper(this, {}, {}, {});
    } else if (n == 1) {
        // A single element can only stand at 0, so one constant serves as both the position and
        // the element handle.
        TermWrapper* zero = makeConstant(DataStructures::Value(0LL, 0));
        wrapper = new EfficientPermutationWrapper(this, {zero}, {zero}, {});
    } else {
        const auto size = static_cast<std::size_t>(n);
        std::vector<TermWrapper*> elements(size, nullptr);
        auto start = [&order](int i) { return order.empty() ? i : order[static_cast<std::size_t>(i)]; };
        // Order {2, 0, 1} puts position 0 in elements[2], 1 in elements[0] and 2 in elements[1].
        for (int i = 0; i < n; ++i) elements[static_cast<std::size_t>(start(i))] = elementHandle(*this, i);
        const int index = static_cast<int>(permutationElements.size());
        permutationElements.push_back(elements);
        recordUndo([this] { permutationElements.pop_back(); });
        std::vector<TermWrapper*> positions;
        positions.reserve(size);
        for (int i = 0; i < n; ++i) positions.push_back(makePermutationPosition(n, index, i, start(i)));
        permutationPositions.push_back(positions);
        recordUndo([this] { permutationPositions.pop_back(); });
        wrapper = new EfficientPermutationWrapper(this, positions, elements, positions);
    }
    scope.commit();
    return wrapper;
}

}  // namespace Vekton_Impl

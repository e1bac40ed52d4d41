/*
 * Runs a user's vector evaluator and writes its answers into n data leaves. An evaluation either
 * hands over just the changed inputs or falls back to evaluateFull with all of them. Both paths
 * check the whole answer before the first setValue and clear changedInputs after the last, so a
 * refused answer leaves the outputs and the change list as they were.
 */
#include "core/user_defined_vector.h"

#include <stdexcept>
#include <utility>

// The evaluator's interface belongs to the public API, which user code implements.
#include "api/user_callbacks.h"
#include "core/mutable_data.h"
#include "core/user_inputs.h"

namespace Vekton_Impl {

using DataStructures::Value;

UserDefinedVector::UserDefinedVector(Env* e, std::vector<Term*> in, Vekton::UserEvalVector* ev, int n)
    : Function(e, std::move(in)), evaluator(ev), outputCount(n), resultValue(false) {
    outputs.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // One level deeper than the vector, so each output ranks after the term that sets it.
        auto* output = new MutableData(env, depth + 1, layer, Value(0LL, 0));
        output->deterministic = deterministic;
        outputs.push_back(output);
    }
    const UserCall call(env);
    // The answer is ignored here: no earlier result exists to update, so the first computation is
    // full.
    evaluator->incremental();
    evaluateFull();
}

Value UserDefinedVector::evaluate(bool full) {
    const UserCall call(env);
    if (!answersIncrementally(*evaluator, *this, full)) return evaluateFull();
    InputChanges changes = inputChanges(*this);
    const std::pair<std::vector<int>, std::vector<double>> result =
        evaluator->inc_recompute(std::move(changes.positions), std::move(changes.previous),
                                 std::move(changes.current));
    const std::vector<int>& positions = result.first;
    const std::vector<double>& values = result.second;
    if (positions.size() != values.size())
        throw std::runtime_error(
            "Error in user defined vector! inc_recompute must return as many values as output positions!\n");
    // A separate pass, so that a bad position late in the list is found before any output is
    // written.
    for (int k : positions)
        if (k < 0 || k >= outputCount)
            throw std::runtime_error("Error in user defined vector! inc_recompute returned an output position out "
                                     "of range!\n");
    // Positions {2, 0} with values {5.0, 1.5} set output 2 to 5.0, then output 0 to 1.5; a
    // position named twice ends with its later value.
    for (std::size_t j = 0; j < positions.size(); ++j)
        outputs[static_cast<std::size_t>(positions[j])]->setValue(userResult(values[j]));
    changedInputs.clear();
    return resultValue;
}

Value UserDefinedVector::evaluateFull() {
    const UserCall call(env);
    const std::vector<double> values = evaluator->recompute(inputValues(*this));
    if (values.size() > outputs.size())
        throw std::runtime_error("Error in user defined vector! recompute returned more values than there are "
                                 "outputs!\n");
    for (std::size_t k = 0; k < values.size(); ++k) outputs[k]->setValue(userResult(values[k]));
    changedInputs.clear();
    return resultValue;
}

}  // namespace Vekton_Impl

#pragma once

#include <vector>

#include "core/function.h"
#include "core/value.h"

namespace Vekton {
class UserEvalVector;
}

namespace Vekton_Impl {

class MutableData;

// n outputs computed by a user evaluator from the inputs. The vector has no
// value of its own; its results are n data leaves (owned by the environment)
// that notify their own dependents when they move. Each evaluation asks the
// evaluator `incremental` first; a full evaluation sets output k to element k
// of `recompute` (outputs past the list keep their values), an incremental
// one only the outputs `inc_recompute` names. A result that names no output
// or does not fit the outputs is refused before any output is written.
class UserDefinedVector : public Function {
public:
    // Registers with the inputs, makes the n outputs (not deterministic when
    // an input is not), asks `incremental` once and computes the outputs.
    UserDefinedVector(Env* env, std::vector<Term*> inputs, Vekton::UserEvalVector* evaluator, int n);

    // Incrementally when the evaluator answers and few inputs changed, else in full.
    DataStructures::Value evaluate(bool full) override;
    // Sets the outputs from `recompute` over every input value.
    DataStructures::Value evaluateFull() override;
    // The n outputs.
    void resultLeaves(std::vector<Term*>& leaves) const override { appendLeaves(outputs, leaves); }

    Vekton::UserEvalVector* evaluator;  // borrowed; kept alive by its owner until the environment ends
    int outputCount;                    // n
    std::vector<MutableData*> outputs;  // output k at position k
    DataStructures::Value resultValue;  // Boolean false: the vector has no value
};

}  // namespace Vekton_Impl

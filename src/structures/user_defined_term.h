#pragma once

#include <vector>

#include "core/composite_term.h"

namespace Vekton {
class UserEvalTerm;
}

namespace Vekton_Impl {

// A term whose value a user evaluator computes from its inputs. Each
// evaluation asks the evaluator `incremental` first; `evaluate` receives
// every input value, `inc_evaluate` only the inputs reported since the last
// evaluation (used when the evaluator answers true, the evaluation is not
// full and at most a third of the inputs were reported). The value is always
// a defined double. When the evaluator throws, previous already equals
// current, current is unchanged and the reported inputs are kept.
class UserDefinedTerm : public CompositeTerm {
public:
    // Registers with the inputs and takes its first value from a full evaluation.
    UserDefinedTerm(Env* env, std::vector<Term*> inputs, Vekton::UserEvalTerm* evaluator);

    // Incrementally when the evaluator answers and few inputs changed, else in full; notifies.
    DataStructures::Value evaluate(bool full) override;
    // The value of `evaluate` over every input value; notifies.
    DataStructures::Value evaluateFull() override;

    Vekton::UserEvalTerm* evaluator;  // borrowed; kept alive by its owner until the environment ends
};

}  // namespace Vekton_Impl

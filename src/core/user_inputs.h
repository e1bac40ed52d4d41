#pragma once

#include <vector>

#include "core/composite.h"
#include "core/term.h"

namespace Vekton_Impl {

// What a user evaluator receives of a composite's inputs, read as doubles
// (a bool as 0 or 1, an integer converted, the undefined flag ignored).

// The current values of all inputs, in input order.
std::vector<double> inputValues(const Composite& composite);

// A number user code returned, as a value: NaN has no value and is undefined.
DataStructures::Value userResult(double x);

// The inputs reported changed since the last evaluation, in order of report
// and with repeats, with the previous and the current value of each.
struct InputChanges {
    std::vector<int> positions;
    std::vector<double> previous;
    std::vector<double> current;
};

// The changed inputs of the composite.
InputChanges inputChanges(const Composite& composite);

// Marks a call into user code made for env while it runs, so that the user
// code cannot end or solve the environment it is called from.
class UserCall {
public:
    explicit UserCall(Env* env);
    UserCall(const UserCall&) = delete;
    UserCall& operator=(const UserCall&) = delete;
    ~UserCall();

private:
    Env* env;
};

// Asks the evaluator `incremental` (at every evaluation, also a full one)
// and tells whether its incremental call answers this evaluation: not when
// it declines, when the evaluation is full, or when more than a third of the
// inputs were reported.
template <class Evaluator>
bool answersIncrementally(Evaluator& evaluator, const Composite& composite, bool full) {
    const bool incremental = evaluator.incremental();
    return incremental && !full && !composite.manyChanged();
}

}  // namespace Vekton_Impl

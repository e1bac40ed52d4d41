#pragma once

#include "core/composite_term.h"

namespace Vekton_Impl {

class Function;
class IntervalConditional;
class Partition;
class SwitchConditional;

// A term that is true while a condition holds for it: a switch condition in
// a given case, an item of a partition in a given set, or the term of an
// interval condition within [low, high]. It
// has no inputs; its condition registers it as a row and switches it with
// activate and deactivate, which only record the coming value in
// `pendingIndicator`; each evaluation takes that value.
class Boolean : public DynamicCompositeTerm {
public:
    // True while `condition` is in case `caseIndex`; deterministic as the condition.
    Boolean(Env* env, SwitchConditional* condition, int caseIndex);
    // True while item `item` of `partition` lies in set `caseIndex`; an item
    // outside the partition is refused before the term registers anywhere.
    Boolean(Env* env, Partition* partition, int item, int caseIndex);
    // True while the term of `condition` lies in [low, high]; deterministic as the condition.
    Boolean(Env* env, IntervalConditional* condition, const DataStructures::Value& low,
            const DataStructures::Value& high);

    // current := pendingIndicator, then tells the dependents (also when full).
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;
    // The indicator becomes true at the next evaluation (any index).
    void activate(int inputIndex) override;
    // The indicator becomes false at the next evaluation (any index).
    void deactivate(int inputIndex) override;

    DataStructures::Value pendingIndicator;  // the value the next evaluation takes

private:
    // Takes the registration answer as the first value and settles above
    // the condition.
    void follow(const Function& condition, bool answer);
    // Asks the environment to evaluate this term.
    void schedule();
};

}  // namespace Vekton_Impl

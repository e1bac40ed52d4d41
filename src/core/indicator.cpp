/*
 * Presents the state of a condition as a true or false term. Each constructor registers the term
 * with its condition and hands the answer to follow, which sets the first value and the place in
 * the graph. Later switches store the coming value and schedule the term, and evaluate publishes
 * it.
 */
#include "core/indicator.h"

#include <algorithm>
#include <stdexcept>

#include "engine/env.h"
#include "structures/grouping_switch_conditional.h"
#include "structures/interval_conditional.h"
#include "structures/partition.h"
#include "structures/switch_conditional.h"

namespace Vekton_Impl {

using DataStructures::Value;

Boolean::Boolean(Env* e, SwitchConditional* condition, int caseIndex)
    : DynamicCompositeTerm(e, {}, Value(0LL, 0), true) {
    // With no inputs to number, the term registers under index -1, which activate and deactivate
    // ignore.
    follow(*condition, condition->addDependent(this, -1, caseIndex));
}

Boolean::Boolean(Env* e, Partition* partition, int item, int caseIndex)
    : DynamicCompositeTerm(e, {}, Value(0LL, 0), true) {
    // Must precede the indexing below: with an itemCount of 5, items 0 to 4 pass, while -1 and 5
    // throw.
    if (item < 0 || item >= partition->itemCount)
        throw std::runtime_error("Indicator tied to an item outside the partition!\n");
    SwitchConditional* condition = partition->conditions[static_cast<std::size_t>(item)];
    follow(*condition, condition->addDependent(this, -1, caseIndex));
}

Boolean::Boolean(Env* e, IntervalConditional* condition, const Value& low, const Value& high)
    : DynamicCompositeTerm(e, {}, Value(0LL, 0), true) {
    follow(*condition, condition->addDependent(this, -1, low, high));
}

void Boolean::follow(const Function& condition, bool answer) {
    // The pending value starts as the answer too, so an evaluation that no
    // message preceded keeps the indicator as it is.
    current = pendingIndicator = Value(answer);
    // A condition at depth 3 puts this term at 4 or deeper; max keeps a depth that is already
    // greater.
    setDepth(std::max(depth, condition.depth + 1));
    setLayer(std::max(layer, condition.layer));
    deterministic = condition.deterministic;
    previous = current;
}

Value Boolean::evaluate(bool) {
    previous = current;
    current = pendingIndicator;
    notifyDependents();
    return current;
}

Value Boolean::evaluateFull() { return evaluate(false); }

void Boolean::activate(int) {
    // The last switch before an evaluation wins: activate followed by deactivate leaves false
    // pending.
    pendingIndicator = Value(true);
    schedule();
}

void Boolean::deactivate(int) {
    pendingIndicator = Value(false);
    schedule();
}

void Boolean::schedule() { env->scheduleTerm(id); }

}  // namespace Vekton_Impl

/*
 * Turns the selector into a case index and switches rows by it, so that an evaluation that is not
 * full reaches at most two cases, the one left and the one entered.
 */
#include "structures/const_switch_conditional.h"

namespace Vekton_Impl {

using DataStructures::Value;

ConstSwitchConditional::ConstSwitchConditional(Env* env, std::vector<Term*> selector, int cases)
    : SwitchConditional(env, std::move(selector), cases) {}

double ConstSwitchConditional::caseValue(int k) const { return k; }

int ConstSwitchConditional::caseOf(double x) const {
    long long v = 0;
    if (!roundedInteger(x, v) || v < 0 || v >= caseCount) return -1;
    return static_cast<int>(v);
}

Value ConstSwitchConditional::evaluate(bool full) {
    const int now = caseOf(selectorValue(false));
    if (full) {
        for (int k = 0; k < caseCount; ++k) switchCase(k, k == now);
    } else {
        // Selectors that name no case both give -1: with 5 cases, a move from 7 to 9 switches
        // nothing.
        const int before = caseOf(selectorValue(true));
        if (before != now) {
            if (before >= 0) switchCase(before, false);
            if (now >= 0) switchCase(now, true);
        }
    }
    changedInputs.clear();
    return Value(0LL, 0);
}

}  // namespace Vekton_Impl

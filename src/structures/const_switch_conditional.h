#pragma once

#include <vector>

#include "structures/switch_conditional.h"

namespace Vekton_Impl {

// A switch condition whose case k has the value k: the selector's rounded
// value names the one case that holds (none outside 0 .. caseCount-1). A
// selector change touches only the rows of its old and its new case.
class ConstSwitchConditional : public SwitchConditional {
public:
    // Over [selector] with cases 0 .. caseCount-1.
    ConstSwitchConditional(Env* env, std::vector<Term*> selector, int caseCount);

    // Full: every row gets one call; else the rows of the old and the new
    // case when the rounded selector moved. Returns the integer 0.
    DataStructures::Value evaluate(bool full) override;

private:
    double caseValue(int k) const override;
    // The case the selector value x names, or -1.
    int caseOf(double x) const;
};

}  // namespace Vekton_Impl

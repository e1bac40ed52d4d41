#pragma once

#include <vector>

#include "core/function.h"
#include "structures/condition_rows.h"

namespace Vekton_Impl {

class DynamicCompositeTerm;

// A condition over [selector, case 0, case 1, ...] that keeps rows
// (dependent, input position, case) and tells each row's dependent, through
// activate and deactivate, when its case starts or stops to equal the
// selector. It has no value of its own. The concrete classes differ in how
// they find the rows of a value; this base keeps the rows.
//
// Between evaluations every row's dependent holds the state the condition
// last gave it (or, for a row added since, the answer of addDependent).
class SwitchConditional : public Function {
public:
    // Over [selector, case terms...]: one case per case term.
    SwitchConditional(Env* env, std::vector<Term*> inputs);
    // Over `inputs` with `caseCount` cases whose values the class knows.
    SwitchConditional(Env* env, std::vector<Term*> inputs, int caseCount);

    // The rows it switches.
    const ConditionRows* switchedRows() const override { return &rows; }
    // evaluate(true), then refreshDependents.
    DataStructures::Value evaluateFull() override;
    // Tells every row's dependent to evaluate again (inputChanged(-1) or a
    // refresh message on another layer).
    virtual void refreshDependents();
    // Switches row `row` off at its dependent.
    virtual void deactivateRow(int row);
    // Switches row `row` on at its dependent.
    virtual void activateRow(int row);
    // Records a row for (dependent, position) under caseIndex and answers
    // whether the case holds now (within 1e-8); a case outside the cases
    // throws and records nothing.
    virtual bool addDependent(DynamicCompositeTerm* dependent, int position, int caseIndex);

    ConditionRows rows;                  // the registered rows
    std::vector<std::vector<int>> caseRows;  // rows of each case, in registration order
    int caseCount = 0;                   // number of cases

protected:
    // The value of case k as a double, unrounded.
    virtual double caseValue(int k) const;
    // The selector's value (current, or previous when `old`); 0 without a selector.
    double selectorValue(bool old) const;
    // Switches every row of case k on (`on`) or off, in registration order.
    void switchCase(int k, bool on);
};

// The selector or case value x rounded half away from zero into `out`;
// false when x is not a number or lies beyond the 64-bit integers.
bool roundedInteger(double x, long long& out);

}  // namespace Vekton_Impl

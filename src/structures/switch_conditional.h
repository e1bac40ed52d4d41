#pragma once

#include <vector>

#include "core/function.h"

namespace Vekton_Impl {

class DynamicCompositeTerm;

// A condition over [selector, case 0, case 1, ...] that keeps rows
// (dependent, input position, case) and tells each row's dependent, through
// activate and deactivate, when its case starts or stops to equal the
// selector. It has no value of its own. The concrete classes differ in how
// they find the rows of a value.
class SwitchConditional : public Function {
public:
    using Function::Function;

    // Tells every row's dependent to evaluate again (inputChanged(-1) or a
    // refresh message on another layer).
    virtual void refreshDependents() = 0;
    // Switches row `row` off at its dependent.
    virtual void deactivateRow(int row) = 0;
    // Switches row `row` on at its dependent.
    virtual void activateRow(int row) = 0;
    // Records a row for (dependent, position) under caseIndex and answers
    // whether the case holds now; a case beyond the cases throws.
    virtual bool addDependent(DynamicCompositeTerm* dependent, int position, int caseIndex) = 0;
};

}  // namespace Vekton_Impl

#pragma once

namespace Vekton_Impl {

class ConditionRows;

// What an environment learns as a condition switches rows on or off, while
// a shortcut of its propagation switches some dependents itself (see
// Env::switchingHook): the condition hands it the rows it switches one way
// in order, the hook switches those it can from the first on, and the
// condition switches the first one it left, then hands it the rest. A
// condition lists each of its rows at most once in one hand-over.
class SwitchingHook {
public:
    // Called before rows list[0 .. count) of `rows` switch their dependents'
    // inputs on (`on`) or off, in that order: switches the first rows it
    // can and returns how many.
    virtual int beforeSwitches(const ConditionRows& rows, const int* list, int count, bool on) = 0;

protected:
    ~SwitchingHook() = default;
};

}  // namespace Vekton_Impl

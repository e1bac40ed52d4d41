#pragma once

namespace Vekton_Impl {

class ConditionRows;

// What an environment learns as a condition switches one of its rows on or
// off, while a shortcut of its propagation switches some dependents itself
// (see Env::switchingHook): the condition calls it first, and switches
// nothing when it answers false.
class SwitchingHook {
public:
    // Called before row `row` of `rows` switches its dependent's input on
    // (`on`) or off; false: the hook has switched it.
    virtual bool beforeSwitch(const ConditionRows& rows, int row, bool on) = 0;

protected:
    ~SwitchingHook() = default;
};

}  // namespace Vekton_Impl

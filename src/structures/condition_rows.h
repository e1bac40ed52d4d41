#pragma once

#include <vector>

namespace Vekton_Impl {

class DynamicCompositeTerm;
class Env;

// The rows of a condition: each registered (dependent, input position) in
// registration order; rows are never removed, except that a failed build
// takes back its own registrations. A dependent on the condition's layer is
// told at once; one on another layer through a message that the environment
// delivers when it evaluates that layer for the current future.
class ConditionRows {
public:
    // Appends a row and returns its number.
    int add(DynamicCompositeTerm* dependent, int position);
    // Takes back the newest row.
    void removeLast();
    // Number of rows.
    int size() const { return static_cast<int>(rowDependents.size()); }
    // Switches row `row` on at its dependent; `layer` is the condition's.
    void activate(Env* env, int layer, int row) const { switchRow(env, layer, row, true); }
    // Switches row `row` off at its dependent; `layer` is the condition's.
    void deactivate(Env* env, int layer, int row) const { switchRow(env, layer, row, false); }
    // Schedules every row's dependent again, once per row, in row order.
    void refresh(Env* env, int layer) const;

    std::vector<DynamicCompositeTerm*> rowDependents;  // dependent of each row
    std::vector<int> rowPositions;                     // its input position; -1: none

private:
    // Switches row `row` on (`on`) or off at its dependent, unless the
    // environment's switching hook does.
    void switchRow(Env* env, int layer, int row, bool on) const;
};

}  // namespace Vekton_Impl

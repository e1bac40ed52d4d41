#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "engine/move_selection_scratch.h"

namespace Vekton_Impl {

class TermWrapper;
class VariableTerm;

// A rule of Env.remove_categorical: while the constraint `condition` holds
// (its violation is at most 0.5), `variable` may not take `value`.
struct CategoricalRemoval {
    long long value = 0;
    TermWrapper* variable = nullptr;
    TermWrapper* condition = nullptr;
};

// Terms given per decision variable for one purpose (priorities, blocks)
// and one term per variable combining them (Env::buildCombinedTerms). The
// combined terms cover the variables there were when they were combined,
// with the terms given by then: a variable made or a term given since asks
// for them afresh.
struct GivenTerms {
    // Gives `variable` one more term, first listing every one of
    // `variables` unless everyVariableListed.
    void add(const std::vector<VariableTerm*>& variables, VariableTerm* variable, TermWrapper* term);
    // True when the combined terms cover `variables` variables and every term given.
    bool combinedFor(std::size_t variables) const { return !stale && combined.size() == variables; }
    // Notes that `combined` is being made afresh: until noteCombined it is not current.
    void noteCombining() { stale = true; }
    // Notes that `combined` now covers every variable and term given.
    void noteCombined() { stale = false; }

    std::map<VariableTerm*, std::vector<TermWrapper*>> byVariable;  // the terms given to each variable
    std::vector<TermWrapper*> combined;                              // by variable, its terms combined
    bool everyVariableListed = false;  // byVariable has an entry for every variable (see Env::addVariableTerm)

private:
    bool stale = false;  // a term was given since the terms were combined, or their combining did not end
};

// What steers the variables and values a move picks: the priority and
// blocking terms given per decision variable, the per-variable sums and
// disjunctions built from them (rebuilt when variables or terms were added
// since), the removal rules of categorical values, and the buffers of
// selectMoveVariables.
struct VariableSelection {
    // Priority terms of each variable, combined into their sum; a new variable clears everyVariableListed.
    GivenTerms priorities;
    // Blocking conditions of each variable, combined into true when any
    // holds; everyVariableListed holds the variables made before the first block.
    GivenTerms blocks;
    std::vector<CategoricalRemoval> categoricalRemovals;  // rules of remove_categorical
    MoveSelectionScratch moveSelection;    // buffers of selectMoveVariables and the list it returns
};

}  // namespace Vekton_Impl

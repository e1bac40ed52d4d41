#pragma once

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

// What steers the variables and values a move picks: the priority and
// blocking terms given per decision variable, the per-variable sums and
// disjunctions built from them (rebuilt when variables or terms were added
// since), the removal rules of categorical values, and the buffers of
// selectMoveVariables.
struct VariableSelection {
    std::map<VariableTerm*, std::vector<TermWrapper*>> variablePriorities;  // priority terms of each variable
    std::vector<TermWrapper*> priorityScores;                               // per variable, the sum of its priorities
    std::map<VariableTerm*, std::vector<TermWrapper*>> variableBlocks;      // blocking conditions of each variable
    std::vector<TermWrapper*> blockFlags;  // per variable, true when any of its blocks holds
    int priorityScoresBuilt = 0;           // variables priorityScores covers; 0 forces a rebuild
    bool variableIndexValid = false;       // variablePriorities has an entry for every variable; a new variable clears it
    int blockFlagsBuilt = 0;               // variables blockFlags covers; 0 forces a rebuild
    bool blockIndexValid = false;          // variableBlocks has an entry for every variable made before the first block
    std::vector<CategoricalRemoval> categoricalRemovals;  // rules of remove_categorical
    MoveSelectionScratch moveSelection;    // buffers of selectMoveVariables and the list it returns
};

}  // namespace Vekton_Impl

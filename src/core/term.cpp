#include "core/term.h"

#include <algorithm>
#include <cmath>

#include "engine/env.h"

namespace Vekton_Impl {

Term::Term(const DataStructures::Value& initial)
    : current(initial), previous(initial) {}

bool Term::settleMove(const DataStructures::Value& current, DataStructures::Value& previous, bool& untold,
                      DataStructures::PackedValue& told, bool holdsBack) {
    // What passesOn passes on is told, except a move of the number alone
    // below the tolerance, held back. The consumers last saw `told` while a
    // move is held back, else `previous`; when they are told, `previous`
    // becomes the value they saw, which their updates rely on. Only a
    // single-layer environment holds moves back: its values are refreshed
    // from scratch when a solve ends. Layers below the top are re-run future
    // by future, where a held-back move would be lost, so there every move
    // passesOn passes is told.
    const DataStructures::Value seen = untold ? DataStructures::Value(told) : previous;
    const double move = current.toDouble() - seen.toDouble();
    const bool flagChanged = (current.undefined != 0) != (seen.undefined != 0);
    if (!passesOn(current, seen) ||
        (!flagChanged && std::fabs(move) < DataStructures::valueTolerance && holdsBack)) {
        if (!untold && move != 0) {
            told = previous;
            untold = true;
        }
        return false;
    }
    if (untold) {
        previous = told;
        untold = false;
    }
    return true;
}

bool Term::holdsBackSmallMoves() const { return env == nullptr || env->layerCount == 1; }

void Term::removeDependent(int s) {
    if (s != 0 && dependents) dependents.remove(s);
}

BaseTerm::BaseTerm(const DataStructures::Value& initial) : Term(initial) {
    depth = std::max(depth, 0);
    layer = std::max(layer, 0);
}

}  // namespace Vekton_Impl

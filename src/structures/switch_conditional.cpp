/*
 * Keeps the rows that hang on the cases of a selector and passes switching requests to them.
 * addDependent files a row under its case and reports the case's present state; switchCase later
 * switches all rows of one case together. Row numbers link caseRows to rows, so both must be
 * rolled back together.
 */
#include "structures/switch_conditional.h"

#include <cmath>
#include <stdexcept>

#include "core/term.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

bool roundedInteger(double x, long long& out) {
    // Rounds 2.5 to 3 and -2.5 to -3; out stays untouched when the range test fails.
    const double r = std::round(x);
    // 2^63 is the first double beyond the 64-bit integers; NaN fails both tests.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    out = static_cast<long long>(r);
    return true;
}

// A selector with three case terms gives 3; the empty test avoids -1, which would become a huge
// vector size.
SwitchConditional::SwitchConditional(Env* env, std::vector<Term*> in)
    : SwitchConditional(env, in, in.empty() ? 0 : static_cast<int>(in.size()) - 1) {}

SwitchConditional::SwitchConditional(Env* env, std::vector<Term*> in, int cases)
    : Function(env, std::move(in)), caseRows(static_cast<std::size_t>(cases)), caseCount(cases) {}

Value SwitchConditional::evaluateFull() {
    evaluate(true);
    refreshDependents();
    return Value(0LL, 0);
}

void SwitchConditional::refreshDependents() { rows.refresh(env, layer); }

void SwitchConditional::deactivateRow(int row) { rows.deactivate(env, layer, row); }

void SwitchConditional::activateRow(int row) { rows.activate(env, layer, row); }

bool SwitchConditional::addDependent(DynamicCompositeTerm* dependent, int position, int caseIndex) {
    if (caseIndex < 0 || caseIndex >= caseCount)
        throw std::runtime_error(
            "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for "
            "that condition!\n");
    const int row = rows.add(dependent, position);
    caseRows[caseIndex].push_back(row);
    // One undo entry covers this row and all later ones: with row = 5, a case list 2, 5, 7 shrinks
    // to 2. Popping from the back relies on row numbers ascending within each case.
    if (env != nullptr && rows.opensJournalRun(env->buildEpoch())) {
        env->recordUndo([this, row] {
            for (std::vector<int>& ofCase : caseRows)
                while (!ofCase.empty() && ofCase.back() >= row) ofCase.pop_back();
            rows.removeFrom(row);
        });
    }
    // Compares unrounded values; a NaN on either side makes the answer false.
    return std::fabs(caseValue(caseIndex) - selectorValue(false)) < DataStructures::valueTolerance;
}

// Slot 0 is the selector, so case 0 reads inputs[1].
double SwitchConditional::caseValue(int k) const { return inputs[k + 1]->current.toDouble(); }

double SwitchConditional::selectorValue(bool old) const {
    if (inputs.empty()) return 0;
    return (old ? inputs[0]->previous : inputs[0]->current).toDouble();
}

void SwitchConditional::switchCase(int k, bool on) {
    const std::vector<int>& ofCase = caseRows[static_cast<std::size_t>(k)];
    rows.switchRows(env, layer, ofCase.data(), static_cast<int>(ofCase.size()), on);
}

}  // namespace Vekton_Impl

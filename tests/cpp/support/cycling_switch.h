#pragma once

// A small switch condition for tests of conditioned aggregations: case c of
// m holds while the selector, rounded, is c modulo m. It keeps its rows in a
// plain list and tells each row's dependent directly when its case starts
// or stops to hold.

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/composite_term.h"
#include "structures/switch_conditional.h"

namespace testsupport {

class CyclingSwitch : public Vekton_Impl::SwitchConditional {
public:
    CyclingSwitch(Vekton_Impl::Env* env, Vekton_Impl::Term* selector, int cases)
        : SwitchConditional(env, {selector}, cases) {}

    // The case the selector selects now.
    int selected() const {
        const long long r = std::llround(inputs[0]->current.toDouble());
        return static_cast<int>(((r % caseCount) + caseCount) % caseCount);
    }

    bool addDependent(Vekton_Impl::DynamicCompositeTerm* dependent, int position, int caseIndex) override {
        if (caseIndex < 0 || caseIndex >= caseCount) {
            throw std::runtime_error(
                "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases "
                "for that condition!\n");
        }
        ties.push_back({dependent, position, caseIndex, caseIndex == selected()});
        return ties.back().holds;
    }

    DataStructures::Value evaluate(bool) override {
        changedInputs.clear();
        const int now = selected();
        for (int k = 0; k < static_cast<int>(ties.size()); ++k) {
            const bool holds = ties[k].caseIndex == now;
            if (holds == ties[k].holds) continue;
            ties[k].holds = holds;
            if (holds) activateRow(k);
            else deactivateRow(k);
        }
        return DataStructures::Value(0LL, 0);
    }

    DataStructures::Value evaluateFull() override {
        evaluate(true);
        refreshDependents();
        return DataStructures::Value(0LL, 0);
    }

    void refreshDependents() override {
        for (Tie& r : ties) r.dependent->inputChanged(-1);
    }
    void activateRow(int row) override { ties[row].dependent->activate(ties[row].position); }
    void deactivateRow(int row) override { ties[row].dependent->deactivate(ties[row].position); }

    // Sets row `row` on or off by hand, telling its dependent.
    void force(int row, bool on) {
        ties[row].holds = on;
        if (on) activateRow(row);
        else deactivateRow(row);
    }

    struct Tie {
        Vekton_Impl::DynamicCompositeTerm* dependent;
        int position;
        int caseIndex;
        bool holds;
    };
    std::vector<Tie> ties;  // the rows, with the state last given
};

}  // namespace testsupport

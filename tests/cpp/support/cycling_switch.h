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
        : SwitchConditional(env, {selector}), cases(cases) {}

    // The case the selector selects now.
    int selected() const {
        const long long r = std::llround(inputs[0]->current.toDouble());
        return static_cast<int>(((r % cases) + cases) % cases);
    }

    bool addDependent(Vekton_Impl::DynamicCompositeTerm* dependent, int position, int caseIndex) override {
        if (caseIndex >= cases) {
            throw std::runtime_error(
                "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases "
                "for that condition!\n");
        }
        rows.push_back({dependent, position, caseIndex, caseIndex == selected()});
        return rows.back().holds;
    }

    DataStructures::Value evaluate(bool) override {
        changedInputs.clear();
        const int now = selected();
        for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
            const bool holds = rows[k].caseIndex == now;
            if (holds == rows[k].holds) continue;
            rows[k].holds = holds;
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
        for (Row& r : rows) r.dependent->inputChanged(-1);
    }
    void activateRow(int row) override { rows[row].dependent->activate(rows[row].position); }
    void deactivateRow(int row) override { rows[row].dependent->deactivate(rows[row].position); }

    // Sets row `row` on or off by hand, telling its dependent.
    void force(int row, bool on) {
        rows[row].holds = on;
        if (on) activateRow(row);
        else deactivateRow(row);
    }

    struct Row {
        Vekton_Impl::DynamicCompositeTerm* dependent;
        int position;
        int caseIndex;
        bool holds;
    };
    std::vector<Row> rows;
    int cases;
};

}  // namespace testsupport

// A conditioned sum of an environment whose futures blocks evaluate counts
// the inputs switched with those changed, an input both switched and changed
// once: where together they are more than a third of its inputs, the update
// recomputes in full (the plain sum of the active inputs in input order);
// otherwise it adds the switches through its compensated pending delta.
// Inputs of far apart magnitudes tell the two apart: 1e16 + 1 + 1 is 1e16
// added plainly, 1e16 + 2 compensated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/mutable_data.h"
#include "core/sum.h"
#include "engine/env.h"
#include "stochastic/input_conditions.h"
#include "support/cycling_switch.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Term;

struct UpdateCase {
    const char* name;
    std::vector<double> values;               // the inputs' values
    std::vector<bool> on;                     // the inputs counting at first
    std::vector<int> switchedOn;              // the inputs then switched on
    std::vector<std::pair<int, double>> set;  // the inputs then moved, with their new values
    bool full;                                // the update recomputes in full
};

std::ostream& operator<<(std::ostream& os, const UpdateCase& c) { return os << c.name; }

class ConditionedSumUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ConditionedSumUpdate, CountsItsSwitchesWithItsChanges) {
    const UpdateCase& c = GetParam();
    Vekton_Impl::Env env(true);
    std::vector<Term*> inputs;
    for (double v : c.values) inputs.push_back(new Vekton_Impl::MutableData(&env, 0, 0, Value(v, 0)));
    auto* condition = new testsupport::CyclingSwitch(&env, new Vekton_Impl::MutableData(&env, 0, 0, Value(0LL, 0)), 2);
    std::vector<int> cases;
    for (bool b : c.on) cases.push_back(b ? 0 : 1);
    const Vekton_Impl::SwitchRows rows(std::vector<Vekton_Impl::SwitchConditional*>(c.values.size(), condition), cases);
    auto* sum = new Vekton_Impl::Sum(&env, inputs, rows);
    env.allocateChangeStacks();
    env.propagate();
    std::vector<bool> active = c.on;
    for (int i : c.switchedOn) {
        condition->force(i, true);
        active[static_cast<std::size_t>(i)] = true;
    }
    for (const auto& [i, v] : c.set)
        static_cast<Vekton_Impl::MutableData*>(inputs[static_cast<std::size_t>(i)])->setValue(Value(v, 0));
    env.propagate();
    // The first input holds 1e16, the others small integers or halves, added exactly.
    double fromScratch = 0.0;
    double small = 0.0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!active[i]) continue;
        fromScratch += inputs[i]->current.toDouble();
        if (i > 0) small += inputs[i]->current.toDouble();
    }
    const double expected = c.full ? fromScratch : 1e16 + small;
    const double got = sum->current.toDouble();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " against " << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Thirds, ConditionedSumUpdate,
    ::testing::Values(
            // Two switches of three inputs are more than a third.
            UpdateCase{"TwoSwitchesOfThree", {1e16, 1, 1}, {true, false, false}, {1, 2}, {}, true},
            // Two switches of six inputs are not.
            UpdateCase{"TwoSwitchesOfSix", {1e16, 1, 1, 0, 0, 0}, {true, false, false, false, false, false}, {1, 2}, {},
                       false},
            // Two switches and a move of six inputs are.
            UpdateCase{"TwoSwitchesAndAMoveOfSix", {1e16, 1, 1, 0, 0, 0}, {true, false, false, false, true, false},
                       {1, 2}, {{4, 0.5}}, true},
            // Two switches of six inputs, one of them also moved, are two inputs, not more than a third.
            UpdateCase{"TwoSwitchesOneOfThemMovedOfSix", {1e16, 0.5, 1, 0, 0, 0},
                       {true, false, false, false, false, false}, {1, 2}, {{1, 1}}, false}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

}  // namespace

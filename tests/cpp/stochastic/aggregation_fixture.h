#pragma once

// Small aggregations over mutable leaves, plain or tied to one switch
// condition whose rows the test switches by hand.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/collection.h"
#include "core/mutable_data.h"
#include "engine/env.h"
#include "stochastic/input_conditions.h"
#include "support/cycling_switch.h"
#include "support/value_expect.h"

namespace aggregation_test {

using DataStructures::Value;
using test_support::B;
using test_support::D;
using test_support::ExpectedValue;
using test_support::I;
using test_support::matches;
using Vekton_Impl::Env;
using Vekton_Impl::InputConditions;
using Vekton_Impl::Term;

inline Value i(long long x) { return Value(x, 0); }
inline Value d(double x) { return Value(x, 0); }
inline Value undefined(Value v) {
    v.undefined = 1;
    return v;
}

// Makes one aggregation class in either form.
struct Maker {
    std::function<Term*(Env*, const std::vector<Term*>&)> plain;
    std::function<Term*(Env*, const std::vector<Term*>&, const InputConditions&)> conditioned;
};

template <class C>
Maker maker() {
    return {[](Env* e, const std::vector<Term*>& in) -> Term* { return new C(e, in); },
            [](Env* e, const std::vector<Term*>& in, const InputConditions& c) -> Term* { return new C(e, in, c); }};
}

class AggregationFixture : public ::testing::Test {
protected:
    // Leaves holding the given values.
    std::vector<Term*> leaves(const std::vector<Value>& values) {
        std::vector<Term*> out;
        for (const Value& v : values) out.push_back(new Vekton_Impl::MutableData(&env, 0, 0, v));
        return out;
    }
    // The plain aggregation over leaves holding values.
    Term* plain(const Maker& m, const std::vector<Value>& values) {
        inputs = leaves(values);
        return m.plain(&env, inputs);
    }
    // The aggregation over leaves holding values, input i counting while
    // row i of `condition` holds; row i holds at first when on[i].
    Term* conditioned(const Maker& m, const std::vector<Value>& values, const std::vector<bool>& on) {
        inputs = leaves(values);
        condition = new testsupport::CyclingSwitch(&env, new Vekton_Impl::MutableData(&env, 0, 0, i(0)), 2);
        std::vector<int> cases;
        for (bool b : on) cases.push_back(b ? 0 : 1);
        const Vekton_Impl::SwitchRows rows(std::vector<Vekton_Impl::SwitchConditional*>(values.size(), condition),
                                           cases);
        return m.conditioned(&env, inputs, rows);
    }
    // Switches input i on or off as its condition would.
    void turn(int i, bool on) { condition->force(i, on); }
    void set(int k, const Value& v) { static_cast<Vekton_Impl::MutableData*>(inputs[k])->setValue(v); }
    void propagate() {
        env.allocateChangeStacks();
        env.propagate();
    }

    Env env{false};
    std::vector<Term*> inputs;
    testsupport::CyclingSwitch* condition = nullptr;
};

}  // namespace aggregation_test

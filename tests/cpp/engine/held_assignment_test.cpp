#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/prod.h"
#include "core/sum.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "support/test_composites.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::Term;
using Vekton_Impl::VariableTerm;

// A sum that refuses totals above a limit, as a user callback may.
class RefusingSum : public testsupport::LoggingSum {
public:
    RefusingSum(Env* env, std::vector<Term*> in, double limit) : LoggingSum(env, std::move(in)), limit(limit) {}

    DataStructures::Value evaluate(bool full) override {
        double total = 0;
        for (Term* t : inputs) total += t->current.toDouble();
        if (total > limit) throw std::runtime_error("refused");
        return LoggingSum::evaluate(full);
    }

    double limit;
};

// x0..x5 feed a = x0 + x1 + x2 (incremental), r = x0 + x3 (refusing above
// 10), b = a + r + x4 and c = a * x5.
struct Model {
    Env env{false};
    std::vector<VariableTerm*> xs;
    Term* a = nullptr;
    Term* r = nullptr;
    Term* b = nullptr;
    Term* c = nullptr;

    Model() {
        for (int i = 0; i < 6; ++i) xs.push_back(new VariableTerm(&env, Vekton_Impl::continuousKind, -20, 20, 1));
        a = new testsupport::LoggingSum(&env, {xs[0], xs[1], xs[2]});
        r = new RefusingSum(&env, {xs[0], xs[3]}, 10);
        b = Vekton_Impl::makeSum(&env, {a, r, xs[4]});
        c = new Vekton_Impl::Prod(&env, {a, xs[5]});
        env.allocateChangeStacks();
    }
    double x(int i) const { return xs[i]->current.toDouble(); }
    // Every composite equals its value computed from the variables.
    void expectWhole(const std::string& when) const {
        const double sumA = x(0) + x(1) + x(2);
        EXPECT_DOUBLE_EQ(a->current.toDouble(), sumA) << when;
        EXPECT_DOUBLE_EQ(r->current.toDouble(), x(0) + x(3)) << when;
        EXPECT_DOUBLE_EQ(b->current.toDouble(), sumA + x(0) + x(3) + x(4)) << when;
        EXPECT_DOUBLE_EQ(c->current.toDouble(), sumA * x(5)) << when;
        EXPECT_EQ(env.waiting.size(), 0) << when;
    }
};

// A completed step whose assignment is held (the best of a search), steps
// completed after it, then a failing one; each write is (variable, value).
struct FailedStep {
    const char* name;
    std::vector<std::pair<int, double>> completed;
    std::vector<std::pair<int, double>> failing;
    std::vector<std::pair<int, double>> later = {};
};

class HeldAssignment : public ::testing::TestWithParam<FailedStep> {};

TEST_P(HeldAssignment, AFailedStepIsUndoneAndTheNextOneWorks) {
    Model m;
    for (const auto& [i, v] : GetParam().completed) m.xs[i]->setValue(v);
    m.env.propagate();
    const std::vector<double> held = m.env.assignment();
    for (const auto& [i, v] : GetParam().later) m.xs[i]->setValue(v);
    m.env.propagate();

    for (const auto& [i, v] : GetParam().failing) m.xs[i]->setValue(v);
    EXPECT_THROW(m.env.propagate(), std::runtime_error);
    m.env.restoreAssignment(held);
    EXPECT_EQ(m.env.assignment(), held);
    m.expectWhole("restored");
    EXPECT_FALSE(m.env.recomputePending());
    EXPECT_TRUE(m.env.failureNotes.empty());

    // Incremental updates go on from the recomputed values.
    for (const auto& [i, v] : GetParam().failing)
        if (i != 0 && i != 3) m.xs[i]->setValue(v);
    m.xs[0]->setValue(-2);
    m.env.propagate();
    m.expectWhole("next step");
}

INSTANTIATE_TEST_SUITE_P(
        Steps, HeldAssignment,
        ::testing::Values(FailedStep{"OneVariable", {{0, 3}}, {{0, 15}}},
                          FailedStep{"RefusedAfterOthersChanged", {{1, 4}}, {{1, -6}, {5, 3}, {4, 2}, {3, 12}}},
                          FailedStep{"SetTwiceBeforeTheFailure", {{3, 2}}, {{0, 5}, {2, 7}, {0, 12}}},
                          FailedStep{"NothingCompletedBefore", {}, {{2, 9}, {3, 11}}},
                          FailedStep{"StepsCompletedAfterTheHeldOne", {{1, 4}}, {{0, 15}}, {{1, -3}, {4, 6}}}),
        [](const ::testing::TestParamInfo<FailedStep>& info) { return std::string(info.param.name); });

TEST(HeldAssignment, RestoringWithNothingChangedKeepsEveryValue) {
    Model m;
    m.xs[2]->setValue(4);
    m.env.propagate();
    m.env.restoreAssignment(m.env.assignment());
    EXPECT_EQ(m.x(2), 4);
    m.expectWhole("restored");
}

// A term that refuses again at the restored assignment (a callback that
// keeps failing) is left undefined, with its consumers, while every other
// term is recomputed; the next recomputation retries it.
TEST(HeldAssignment, ATermThatFailsAgainIsRetriedLater) {
    Model m;
    m.xs[0]->setValue(3);
    m.env.propagate();
    const std::vector<double> held = m.env.assignment();
    auto* refusing = static_cast<RefusingSum*>(m.r);
    m.xs[0]->setValue(15);
    m.xs[5]->setValue(2);
    EXPECT_THROW(m.env.propagate(), std::runtime_error);
    refusing->limit = 2;
    m.env.restoreAssignment(held);
    EXPECT_EQ(m.env.assignment(), held);
    EXPECT_DOUBLE_EQ(m.a->current.toDouble(), m.x(0) + m.x(1) + m.x(2));
    EXPECT_DOUBLE_EQ(m.c->current.toDouble(), (m.x(0) + m.x(1) + m.x(2)) * m.x(5));
    EXPECT_TRUE(m.r->current.undefined);
    EXPECT_TRUE(m.b->current.undefined);
    ASSERT_EQ(m.env.failureNotes.size(), 1u);
    EXPECT_NE(m.env.failureNotes[0].find("refused"), std::string::npos);
    EXPECT_TRUE(m.env.recomputePending());
    EXPECT_THROW(m.env.recomputeWhereFailed(), std::runtime_error);
    EXPECT_TRUE(m.env.recomputePending());

    refusing->limit = 10;
    m.env.recomputeWhereFailed();
    EXPECT_FALSE(m.env.recomputePending());
    EXPECT_FALSE(m.b->current.undefined);
    m.expectWhole("recomputed");
}

}  // namespace

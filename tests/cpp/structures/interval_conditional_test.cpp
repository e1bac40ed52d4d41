#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/build_scope.h"
#include "structures/condition_probe.h"
#include "structures/interval_conditional.h"

namespace condition_test {
namespace {

using Vekton_Impl::IntervalConditional;
using Vekton_Impl::MutableData;

// An interval condition over one leaf with rows on one probe (row r at
// position r).
struct IntervalModel {
    explicit IntervalModel(double start, int layer = 0) {
        term = new MutableData(&env, 0, 0, Value(start, 0));
        condition = new IntervalConditional(&env, term);
        probe = new Probe(&env, *condition, layer);
        env.allocateChangeStacks();
    }
    // Registers [low, high] at position `position` and starts it with the answer.
    bool addRow(double low, double high) {
        const int position = static_cast<int>(bounds.size());
        const bool answer = condition->addDependent(probe, position, Value(low, 0), Value(high, 0));
        bounds.push_back({low, high});
        probe->start(position, answer);
        return answer;
    }
    void moveTo(double x) { move(env, {{term, Value(x, 0)}}); }
    // Which rows a recomputation from scratch finds on.
    std::vector<bool> expected() const {
        std::vector<bool> on;
        const double x = term->current.toDouble();
        for (const auto& b : bounds) on.push_back(x >= b.first && x <= b.second);
        return on;
    }

    Vekton_Impl::Env env{false};
    MutableData* term;
    IntervalConditional* condition;
    Probe* probe;
    std::vector<std::pair<double, double>> bounds;
};

// Random moves of the term over random intervals, with rows added after
// evaluations and full evaluations on the way: after each step every row is
// on exactly when the value lies in its interval.
TEST(IntervalConditional, RowsFollowTheTermUnderRandomMoves) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 g(seed);
        // Quarter steps: no value lies within the margin of a bound without being on it.
        const auto draw = [&g] { return 0.25 * static_cast<double>(g() % 41) - 5.0; };
        IntervalModel m(draw());
        const auto addRandomRow = [&] {
            const double a = draw();
            const double b = draw();
            m.addRow(std::min(a, b), std::max(a, b));
        };
        const int rows = static_cast<int>(g() % 12);
        for (int r = 0; r < rows; ++r) addRandomRow();
        for (int step = 0; step < 150; ++step) {
            const unsigned mode = g() % 10;
            if (mode == 0) {
                addRandomRow();
            } else if (mode == 1) {
                m.condition->evaluateFull();
                m.env.propagate();
            } else {
                m.moveTo(mode == 2 ? m.term->current.toDouble() + 0.25 : draw());
            }
            ASSERT_EQ(m.probe->state, m.expected()) << "seed " << seed << " step " << step;
            if (step % 10 == 0) {
                // A condition built from scratch over the present value and rows agrees.
                IntervalModel fresh(m.term->current.toDouble());
                for (const auto& b : m.bounds) fresh.addRow(b.first, b.second);
                fresh.condition->evaluate(false);
                ASSERT_EQ(m.probe->state, fresh.probe->state) << "seed " << seed << " step " << step;
            }
        }
    }
}

// Each move calls only the rows whose state changes, each once: a move
// costs the rows whose bounds it passes, however many rows there are.
TEST(IntervalConditional, MovesCallOnlyTheRowsThatSwitch) {
    std::mt19937 g(11);
    const auto draw = [&g] { return 0.25 * static_cast<double>(g() % 81) - 10.0; };
    IntervalModel m(0.0);
    for (int r = 0; r < 300; ++r) {
        const double a = draw();
        const double b = draw();
        m.addRow(std::min(a, b), std::max(a, b));
    }
    m.condition->evaluate(false);
    m.probe->log.clear();
    for (int step = 0; step < 200; ++step) {
        const std::vector<bool> before = m.probe->state;
        m.moveTo(step % 3 == 0 ? draw() : m.term->current.toDouble() + 0.25 * (static_cast<int>(g() % 5) - 2));
        const std::vector<bool> after = m.expected();
        std::vector<int> calls(after.size(), 0);
        for (const Call& call : m.probe->log) ++calls[call.position];
        for (std::size_t r = 0; r < after.size(); ++r)
            ASSERT_EQ(calls[r], before[r] != after[r] ? 1 : 0) << "row " << r << " step " << step;
        ASSERT_EQ(m.probe->state, after);
        m.probe->log.clear();
    }
}

// Rows [0, 1], [1.5, 3], [2, 5], [7, 9]: moving from 0.5 to 2.5 switches the
// first off and the next two on; moving back reverses exactly these calls.
TEST(IntervalConditional, SweepVisitsOnlyTheRowsBetweenOldAndNewValue) {
    IntervalModel m(0.5);
    m.addRow(0, 1);
    m.addRow(1.5, 3);
    m.addRow(2, 5);
    m.addRow(7, 9);
    m.condition->evaluate(false);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, true}, {1, false}, {2, false}, {3, false}}));
    m.probe->log.clear();
    m.moveTo(2.5);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{1, true}, {2, true}, {0, false}}));
    m.probe->log.clear();
    m.moveTo(0.5);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{2, false}, {1, false}, {0, true}}));
}

// Rows drawn from a few intervals, so that many share their bounds or one
// of them: a move upwards switches on the rows entering by their place in
// the order by low bound, then off those leaving by their place in the
// order by high bound; a move downwards switches off the rows leaving by
// descending place in the order by low bound, then on those entering by
// descending place in the order by high bound.
TEST(IntervalConditional, RowsOfEqualBoundsSwitchInTheOrdersPlaces) {
    const std::vector<std::pair<double, double>> intervals{{0.2, 0.8}, {0.2, 1.5}, {-1, 0.8}, {0.5, 0.5}, {-3, 3}};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 g(seed);
        const auto draw = [&g] { return 0.25 * static_cast<double>(g() % 25) - 3.0; };
        IntervalModel m(draw());
        const int rows = 1 + static_cast<int>(g() % 60);
        for (int r = 0; r < rows; ++r) {
            const auto& interval = intervals[g() % intervals.size()];
            m.addRow(interval.first, interval.second);
        }
        m.condition->evaluate(false);
        for (int step = 0; step < 60; ++step) {
            const std::vector<bool> before = m.probe->state;
            const double old = m.term->current.toDouble();
            m.probe->log.clear();
            m.moveTo(draw());
            const std::vector<bool> after = m.expected();
            const bool up = m.term->current.toDouble() >= old;
            // The rows switched on (`on`) or off, by their place in `order`, ascending or not.
            const auto switched = [&](const std::vector<int>& order, bool on, bool ascending) {
                std::vector<Call> calls;
                for (std::size_t k = 0; k < order.size(); ++k) {
                    const int r = order[ascending ? k : order.size() - 1 - k];
                    if (before[r] != after[r] && after[r] == on) calls.push_back({r, on});
                }
                return calls;
            };
            const auto& bounds = *m.condition->bounds;
            std::vector<Call> expected = switched(bounds.lowOrder, up, up);
            const std::vector<Call> second = switched(bounds.highOrder, !up, up);
            expected.insert(expected.end(), second.begin(), second.end());
            ASSERT_EQ(m.probe->log, expected) << "seed " << seed << " step " << step;
            ASSERT_EQ(m.probe->state, after) << "seed " << seed << " step " << step;
        }
    }
}

// A value jumping over a whole interval gives that row no call at all.
TEST(IntervalConditional, JumpOverAnIntervalMakesNoCall) {
    for (const auto& jump : {std::pair<double, double>{1, 4}, std::pair<double, double>{4, 1}}) {
        IntervalModel m(jump.first);
        m.addRow(2, 3);
        m.condition->evaluate(false);
        m.probe->log.clear();
        m.moveTo(jump.second);
        EXPECT_TRUE(m.probe->log.empty()) << jump.first;
        EXPECT_EQ(m.probe->state, std::vector<bool>{false});
    }
}

struct RegistrationCase {
    const char* name;
    double value, low, high;
    bool registered, answer, built;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class IntervalRegistration : public ::testing::TestWithParam<RegistrationCase> {};

// The answer uses the Value margin of 1e-7; the first evaluation compares
// plainly; an interval empty beyond the margin is not registered.
TEST_P(IntervalRegistration, AnswersWithTheMarginBuildsWithout) {
    const RegistrationCase& r = GetParam();
    IntervalModel m(r.value);
    EXPECT_EQ(m.condition->addDependent(m.probe, 0, Value(r.low, 0), Value(r.high, 0)), r.answer);
    ASSERT_EQ(m.condition->rows.size(), r.registered ? 1 : 0);
    m.condition->evaluate(false);
    if (r.registered) {
        EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, r.built}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalRegistration,
    ::testing::Values(RegistrationCase{"Inside", 2.5, 2, 3, true, true, true},
                      RegistrationCase{"Outside", 1, 2, 3, true, false, false},
                      RegistrationCase{"Empty", 2.5, 3, 2, false, false, false},
                      RegistrationCase{"EmptyWithinMargin", 2, 2, 2 - 5e-8, true, true, false},
                      RegistrationCase{"JustAboveHigh", 3 + 5e-8, 2, 3, true, true, false},
                      RegistrationCase{"JustBelowLow", 2 - 5e-8, 2, 3, true, true, false},
                      RegistrationCase{"OnBothBounds", 2, 2, 2, true, true, true},
                      RegistrationCase{"LowNotANumber", 2, std::nan(""), 3, false, false, false},
                      RegistrationCase{"HighNotANumber", 2, 1, std::nan(""), false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is not a number lies in no interval; the moves to it and
// away from it rebuild, so the rows follow the value again afterwards.
TEST(IntervalConditional, ValueThatIsNotANumberLiesInNoInterval) {
    IntervalModel m(2.5);
    m.addRow(2, 3);
    m.addRow(0, 10);
    m.addRow(6, 7);
    m.condition->evaluate(false);
    m.moveTo(std::nan(""));
    EXPECT_EQ(m.probe->state, (std::vector<bool>{false, false, false}));
    for (double x : {6.5, 2.5, 8.0}) {
        m.moveTo(x);
        EXPECT_EQ(m.probe->state, m.expected()) << x;
    }
}

// Without rows every evaluation does nothing.
TEST(IntervalConditional, NoRowsNoCalls) {
    IntervalModel m(1);
    m.condition->evaluate(false);
    m.moveTo(3);
    m.condition->evaluateFull();
    m.moveTo(-3);
    EXPECT_TRUE(m.probe->log.empty());
    EXPECT_EQ(m.probe->evaluations, 0);
}

// A row registered after the first evaluation is in the orders from the
// next evaluation on, which gives every row one call.
TEST(IntervalConditional, RowsAddedAfterTheFirstEvaluationJoinTheOrders) {
    IntervalModel m(0);
    m.addRow(-1, 1);
    m.condition->evaluate(false);
    m.moveTo(2);
    EXPECT_FALSE(m.addRow(3, 4));
    EXPECT_TRUE(m.addRow(1.5, 2.5));
    m.probe->log.clear();
    m.moveTo(3.5);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}, {1, true}, {2, false}}));
    EXPECT_EQ(m.condition->bounds->lowOrder.size(), 3u);
    m.moveTo(0);
    EXPECT_EQ(m.probe->state, m.expected());
}

// A full evaluation rebuilds for the current value, calling every row
// once, then schedules the dependents again.
TEST(IntervalConditional, FullEvaluationRebuildsAndRefreshes) {
    IntervalModel m(0);
    m.addRow(-1, 1);
    m.addRow(1, 2);
    m.moveTo(1.5);
    m.probe->log.clear();
    m.condition->evaluateFull();
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}, {1, true}}));
    m.env.propagate();
    EXPECT_EQ(m.probe->evaluations, 1);
}

// A dependent on a higher layer gets its calls as messages for the current
// future; deactivations write a trace line.
TEST(IntervalConditional, DependentOnAnotherLayerGetsMessages) {
    IntervalModel m(0, 1);
    m.env.layerMessages.assign(2, std::vector<std::vector<Vekton_Impl::LayerMessage>>(1));
    m.addRow(-1, 1);
    m.addRow(2, 3);
    testing::internal::CaptureStdout();
    m.condition->evaluate(false);
    const std::string trace = testing::internal::GetCapturedStdout();
    m.condition->refreshDependents();
    EXPECT_TRUE(m.probe->log.empty());
    expectQueuedMessages(m.env.layerMessages[1][0], m.probe, {{0, true}, {1, false}, {-1, false}, {-1, false}}, trace);
}

// A registration made in a build that fails is taken back with the build,
// and the orders built before stay valid.
TEST(IntervalConditional, FailedBuildTakesBackItsRows) {
    IntervalModel m(0);
    m.addRow(-1, 1);
    m.condition->evaluate(false);
    {
        Vekton_Impl::BuildScope scope(m.env);
        m.condition->addDependent(m.probe, 1, Value(0.0, 0), Value(5.0, 0));
    }
    EXPECT_EQ(m.condition->rows.size(), 1);
    EXPECT_EQ(m.condition->bounds->low.size(), 1u);
    EXPECT_FALSE(m.condition->firstEvaluation);
    m.probe->log.clear();
    m.moveTo(2);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}}));
}

}  // namespace
}  // namespace condition_test

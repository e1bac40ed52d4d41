#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/build_scope.h"
#include "structures/condition_probe.h"
#include "structures/const_switch_conditional.h"
#include "structures/grouping_switch_conditional.h"

namespace condition_test {
namespace {

using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::SwitchConditional;
using Vekton_Impl::Term;

const char* const tooLarge =
    "Conditional aggregator tied to a case of a switch condition that exceeds the number of cases for that "
    "condition!\n";

// One switch-condition class: how to build it over a selector and case
// leaves, the values its terms take in a random run, and when a case holds.
struct SwitchClass {
    const char* name;
    bool caseTerms;  // false: the cases are 0 .. k-1 and only the selector is an input
    std::function<SwitchConditional*(Env*, std::vector<Term*>, int cases)> make;
    std::function<Value(std::mt19937&)> draw;
    std::function<bool(double caseValue, double selector)> holds;
};

void PrintTo(const SwitchClass& c, std::ostream* os) { *os << c.name; }

bool sameRounded(double a, double b) { return std::llround(a) == std::llround(b); }

const std::vector<SwitchClass>& switchClasses() {
    static const std::vector<SwitchClass> classes{
        {"Const", false,
         [](Env* e, std::vector<Term*> in, int cases) {
             return new Vekton_Impl::ConstSwitchConditional(e, {in[0]}, cases);
         },
         [](std::mt19937& g) { return Value(static_cast<long long>(g() % 9) - 2, 0); }, sameRounded},
        {"MapInt", true,
         [](Env* e, std::vector<Term*> in, int) { return new Vekton_Impl::MapIntSwitchConditional(e, in, 8); },
         [](std::mt19937& g) {
             // Integers, and doubles that round to them.
             const long long v = g() % 8;
             return g() % 2 ? Value(v, 0) : Value(v + (g() % 3 == 0 ? 0.3 : -0.2) * (v > 0), 0);
         },
         sameRounded},
        {"Int", true, [](Env* e, std::vector<Term*> in, int) { return new Vekton_Impl::IntSwitchConditional(e, in); },
         [](std::mt19937& g) { return Value((static_cast<long long>(g() % 7) - 3) * 100000, 0); }, sameRounded},
        {"Full", true, [](Env* e, std::vector<Term*> in, int) { return new Vekton_Impl::FullSwitchConditional(e, in); },
         [](std::mt19937& g) { return Value(0.5 * static_cast<double>(g() % 6) - 1.0, 0); },
         [](double a, double b) { return std::fabs(a - b) < 1e-7; }},
    };
    return classes;
}

// A condition of one class over a selector and k case leaves, with rows
// registered on one probe (row r at position r).
struct SwitchModel {
    SwitchModel(const SwitchClass& c, const std::vector<Value>& caseValues, const Value& selectorValue,
                int layer = 0)
        : kind(c) {
        selector = new MutableData(&env, 0, 0, selectorValue);
        std::vector<Term*> in{selector};
        for (const Value& v : caseValues) {
            cases.push_back(new MutableData(&env, 0, 0, v));
            in.push_back(cases.back());
        }
        condition = c.make(&env, in, static_cast<int>(caseValues.size()));
        probe = new Probe(&env, *condition, layer);
        env.allocateChangeStacks();
    }
    // Registers row `rowCases.size()` under case k and starts it with the answer.
    bool addRow(int k) {
        const int row = static_cast<int>(rowCases.size());
        const bool answer = condition->addDependent(probe, row, k);
        rowCases.push_back(k);
        probe->start(row, answer);
        return answer;
    }
    double caseValue(int k) const { return kind.caseTerms ? cases[k]->current.toDouble() : k; }
    // Which rows a recomputation from scratch finds on.
    std::vector<bool> expected() const {
        std::vector<bool> on;
        for (int k : rowCases) on.push_back(kind.holds(caseValue(k), selector->current.toDouble()));
        return on;
    }

    const SwitchClass& kind;
    Env env{false};
    MutableData* selector;
    std::vector<MutableData*> cases;
    SwitchConditional* condition;
    Probe* probe;
    std::vector<int> rowCases;
};

class SwitchRandom : public ::testing::TestWithParam<SwitchClass> {};

// Random moves of the selector and the cases, some with many changes at
// once, rows added on the way, repeated reports and full evaluations: after
// each step every row is on exactly when a recomputation says so.
TEST_P(SwitchRandom, RowsFollowTheSelectorAndTheCases) {
    const SwitchClass& c = GetParam();
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 g(seed);
        const int k = 1 + static_cast<int>(g() % 9);
        std::vector<Value> caseValues;
        for (int i = 0; i < k; ++i) caseValues.push_back(c.caseTerms ? c.draw(g) : Value(static_cast<long long>(i), 0));
        SwitchModel m(c, caseValues, c.draw(g));
        // A registration answers from the unrounded values, an evaluation
        // compares rounded ones: a row keeps its answer until its first call.
        std::vector<bool> unsettled;
        const auto addRow = [&] {
            const int row = static_cast<int>(unsettled.size());
            m.addRow(static_cast<int>(g() % k));
            unsettled.push_back(m.probe->state[row] != m.expected()[row]);
        };
        for (int r = 0; r < 2 * k; ++r) addRow();
        for (int step = 0; step < 120; ++step) {
            const unsigned mode = g() % 8;
            if (mode == 0) {
                addRow();
            } else if (mode == 1) {
                m.condition->evaluateFull();
                m.env.propagate();
            } else {
                std::vector<std::pair<MutableData*, Value>> changes;
                if (mode != 2 || !c.caseTerms) changes.push_back({m.selector, c.draw(g)});
                if (c.caseTerms) {
                    const int n = mode >= 6 ? k : 1 + static_cast<int>(g() % 2);
                    for (int i = 0; i < n; ++i) {
                        MutableData* t = m.cases[g() % k];
                        bool seen = false;
                        for (const auto& ch : changes) seen = seen || ch.first == t;
                        if (!seen) changes.push_back({t, c.draw(g)});
                    }
                }
                for (const auto& ch : changes) ch.first->setValue(ch.second);
                // A case reported twice in one change.
                if (c.caseTerms && mode == 3) m.condition->inputChanged(1 + static_cast<int>(g() % k));
                m.env.propagate();
            }
            for (const Call& call : m.probe->log) unsettled[call.position] = false;
            m.probe->log.clear();
            std::vector<bool> expected = m.expected();
            for (std::size_t r = 0; r < expected.size(); ++r)
                if (unsettled[r]) expected[r] = m.probe->state[r];
            ASSERT_EQ(m.probe->state, expected) << c.name << " seed " << seed << " step " << step;
            if (step % 10 == 0) {
                // A condition built from scratch over the present values and rows agrees.
                std::vector<Value> now;
                for (const MutableData* t : m.cases) now.push_back(t->current);
                if (!c.caseTerms) now = caseValues;
                SwitchModel fresh(c, now, m.selector->current);
                for (int k : m.rowCases) fresh.addRow(k);
                fresh.condition->evaluate(true);
                std::vector<bool> rebuilt = fresh.probe->state;
                for (std::size_t r = 0; r < rebuilt.size(); ++r)
                    if (unsettled[r]) rebuilt[r] = m.probe->state[r];
                ASSERT_EQ(m.probe->state, rebuilt) << c.name << " seed " << seed << " step " << step;
            }
        }
    }
}

// Moves of the selector alone call only the rows whose state changes, each
// once: a move costs the rows it switches, however many cases there are.
TEST_P(SwitchRandom, SelectorMovesCallOnlyTheRowsThatSwitch) {
    const SwitchClass& c = GetParam();
    std::mt19937 g(7);
    const int k = 40;
    std::vector<Value> caseValues;
    for (int i = 0; i < k; ++i)
        caseValues.push_back(c.caseTerms ? Value(static_cast<double>(g() % 6), 0) : Value(static_cast<long long>(i), 0));
    SwitchModel m(c, caseValues, Value(0.0, 0));
    for (int i = 0; i < k; ++i)
        for (int copy = 0; copy < 2; ++copy) m.addRow(i);
    m.condition->evaluate(false);
    m.probe->log.clear();
    for (int step = 0; step < 100; ++step) {
        const std::vector<bool> before = m.probe->state;
        move(m.env, {{m.selector, Value(static_cast<double>(g() % 9) - 1, 0)}});
        const std::vector<bool> after = m.expected();
        std::vector<int> calls(after.size(), 0);
        for (const Call& call : m.probe->log) {
            EXPECT_NE(before[call.position], call.on) << "row " << call.position << " step " << step;
            ++calls[call.position];
        }
        for (std::size_t r = 0; r < after.size(); ++r)
            ASSERT_EQ(calls[r], before[r] != after[r] ? 1 : 0) << "row " << r << " step " << step;
        m.probe->log.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, SwitchRandom, ::testing::ValuesIn(switchClasses()),
                         [](const auto& info) { return std::string(info.param.name); });

const SwitchClass& classNamed(const std::string& name) {
    for (const SwitchClass& c : switchClasses())
        if (name == c.name) return c;
    throw std::logic_error(name);
}

class GroupingClasses : public ::testing::TestWithParam<const char*> {
protected:
    const SwitchClass& kind() const { return classNamed(GetParam()); }
};

// With cases [2, 3, 2, 7] and the selector moving from 2 to 3, the rows of
// cases 0 and 2 go off, those of case 1 on, and case 3 is not touched.
TEST_P(GroupingClasses, SelectorMoveTouchesOnlyTheOldAndNewValue) {
    SwitchModel m(kind(), {Value(2LL, 0), Value(3LL, 0), Value(2LL, 0), Value(7LL, 0)}, Value(2LL, 0));
    for (int k : {0, 1, 2, 3}) m.addRow(k);
    m.condition->evaluate(false);
    m.probe->log.clear();
    move(m.env, {{m.selector, Value(3LL, 0)}});
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}, {2, false}, {1, true}}));
}

// A case moving between two values that both miss the selector gets
// deactivate again; one moving onto the selector's value is activated.
TEST_P(GroupingClasses, CaseMoveSwitchesOnlyItsRows) {
    SwitchModel m(kind(), {Value(1LL, 0), Value(4LL, 0)}, Value(4LL, 0));
    m.addRow(0);
    m.addRow(1);
    m.addRow(0);
    m.condition->evaluate(false);
    m.probe->log.clear();
    move(m.env, {{m.cases[0], Value(2LL, 0)}});
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}, {2, false}}));
    m.probe->log.clear();
    move(m.env, {{m.cases[0], Value(4LL, 0)}});
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, true}, {2, true}}));
}

// The selector and a case move together (3 to 5 both): the selector step
// switches the case off through its old group, the case step on again.
TEST_P(GroupingClasses, SelectorAndCaseMovingTogetherEndOn) {
    SwitchModel m(kind(), {Value(3LL, 0), Value(0LL, 0), Value(1LL, 0), Value(2LL, 0), Value(6LL, 0),
                           Value(7LL, 0)},
                  Value(3LL, 0));
    m.addRow(0);
    m.condition->evaluate(false);
    m.probe->log.clear();
    move(m.env, {{m.selector, Value(5LL, 0)}, {m.cases[0], Value(5LL, 0)}});
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, false}, {0, true}}));
    EXPECT_EQ(m.probe->state, m.expected());
}

// A case moving to a value no case has takes the first free group; the last
// case leaving a group frees it and unmaps the value.
TEST(MapIntSwitchConditional, GroupsAreTakenAndFreed) {
    SwitchModel m(classNamed("MapInt"), {Value(2LL, 0), Value(2LL, 0), Value(5LL, 0)}, Value(0LL, 0));
    auto* c = static_cast<Vekton_Impl::MapIntSwitchConditional*>(m.condition);
    c->evaluate(false);
    EXPECT_EQ(c->values.valueGroup[2], 0);
    EXPECT_EQ(c->values.valueGroup[5], 2);
    EXPECT_EQ(c->freeGroups.count, 1);
    EXPECT_EQ(c->freeGroups.items()[0], 1);
    move(m.env, {{m.cases[1], Value(6LL, 0)}});
    EXPECT_EQ(c->values.valueGroup[6], 1);
    EXPECT_EQ(c->freeGroups.count, 0);
    move(m.env, {{m.cases[2], Value(2LL, 0)}});
    EXPECT_EQ(c->values.valueGroup[5], -1);
    EXPECT_EQ(c->values.usedValues.count, 2);
    EXPECT_EQ(c->groupMembers(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(c->freeGroups.items()[0], 2);
    EXPECT_EQ(c->usedGroups.count, 2);
}

// With 8 cases (9 inputs), 3 changed entries update incrementally and 4
// rebuild, and a rebuild gives every row exactly one call.
TEST_P(GroupingClasses, ManyChangesRebuildWithOneCallPerRow) {
    for (int changed : {3, 4}) {
        std::vector<Value> values;
        for (int i = 0; i < 8; ++i) values.push_back(Value(static_cast<long long>(i), 0));
        SwitchModel m(kind(), values, Value(7LL, 0));
        for (int k = 0; k < 8; ++k) m.addRow(k);
        m.condition->evaluate(false);
        m.probe->log.clear();
        std::vector<std::pair<MutableData*, Value>> changes;
        for (int i = 0; i < changed; ++i) changes.push_back({m.cases[i], Value(static_cast<long long>(i + 1), 0)});
        move(m.env, changes);
        EXPECT_EQ(m.probe->log.size(), changed == 3 ? 3u : 8u) << changed;
        EXPECT_EQ(m.probe->state, m.expected());
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, GroupingClasses, ::testing::Values("MapInt", "Int", "Full"),
                         [](const auto& info) { return std::string(info.param); });

struct RegistrationCase {
    const char* name;
    const char* kind;
    std::vector<Value> cases;
    Value selector;
    int caseIndex;
    bool answer;
    bool throws;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

class Registration : public ::testing::TestWithParam<RegistrationCase> {};

// addDependent answers within 1e-8 of the unrounded values and refuses a
// case outside the cases, negative ones included, recording nothing.
TEST_P(Registration, AnswersOrRefuses) {
    const RegistrationCase& r = GetParam();
    SwitchModel m(classNamed(r.kind), r.cases, r.selector);
    if (r.throws) {
        try {
            m.condition->addDependent(m.probe, 0, r.caseIndex);
            FAIL() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), tooLarge);
        }
        EXPECT_EQ(m.condition->rows.size(), 0);
        for (const auto& rows : m.condition->caseRows) EXPECT_TRUE(rows.empty());
    } else {
        EXPECT_EQ(m.condition->addDependent(m.probe, 0, r.caseIndex), r.answer);
        EXPECT_EQ(m.condition->caseRows[r.caseIndex], std::vector<int>{0});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Registration,
    ::testing::Values(
        RegistrationCase{"LastCase", "Int", {Value(1LL, 0), Value(4LL, 0)}, Value(4LL, 0), 1, true, false},
        RegistrationCase{"CaseCount", "Int", {Value(1LL, 0), Value(4LL, 0)}, Value(4LL, 0), 2, false, true},
        RegistrationCase{"Negative", "MapInt", {Value(1LL, 0)}, Value(1LL, 0), -1, false, true},
        RegistrationCase{"ConstCaseCount", "Const", {Value(0LL, 0), Value(1LL, 0)}, Value(1LL, 0), 2, false, true},
        RegistrationCase{"ConstNegative", "Const", {Value(0LL, 0)}, Value(0LL, 0), -1, false, true},
        RegistrationCase{"ConstWithinTolerance", "Const", {Value(0LL, 0), Value(1LL, 0)}, Value(1.000000005, 0), 1,
                         true, false},
        RegistrationCase{"UnroundedInIntegerClass", "MapInt", {Value(3LL, 0)}, Value(3.2, 0), 0, false, false},
        RegistrationCase{"FullWithinTolerance", "Full", {Value(1.0, 0)}, Value(1.000000005, 0), 0, true, false},
        RegistrationCase{"FullBeyondTolerance", "Full", {Value(1.0, 0)}, Value(1.00000005, 0), 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Registration allows 1e-8, evaluation 1e-7: the row answered off is
// switched on by the first evaluation.
TEST(FullSwitchConditional, EvaluationMatchesWithinTheWiderTolerance) {
    SwitchModel m(classNamed("Full"), {Value(1.0, 0)}, Value(1.00000005, 0));
    EXPECT_FALSE(m.addRow(0));
    m.condition->evaluate(false);
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, true}}));
}

// A selector value without a case switches every row off; values beyond an
// array or beyond the integers are looked up without leaving it.
TEST(SwitchConditional, SelectorWithoutACaseSwitchesEveryRowOff) {
    struct Case {
        const char* kind;
        Value away;
    };
    for (const Case& c : {Case{"Const", Value(5LL, 0)}, Case{"Const", Value(-1LL, 0)}, Case{"MapInt", Value(9LL, 0)},
                          Case{"MapInt", Value(-3LL, 0)}, Case{"MapInt", Value(NAN, 0)},
                          Case{"Int", Value(1e300, 0)}, Case{"Full", Value(INFINITY, 0)}}) {
        SwitchModel m(classNamed(c.kind), {Value(0LL, 0), Value(1LL, 0)}, Value(1LL, 0));
        m.addRow(0);
        m.addRow(1);
        m.condition->evaluate(false);
        move(m.env, {{m.selector, c.away}});
        EXPECT_EQ(m.probe->state, (std::vector<bool>{false, false})) << c.kind << " " << c.away;
        if (m.kind.caseTerms) {
            move(m.env, {{m.cases[0], c.away}});
            EXPECT_EQ(m.probe->state, (std::vector<bool>{false, false})) << c.kind << " " << c.away;
            move(m.env, {{m.cases[0], Value(0LL, 0)}, {m.selector, Value(0LL, 0)}});
            EXPECT_EQ(m.probe->state, (std::vector<bool>{true, false})) << c.kind << " " << c.away;
        }
    }
}

// A case reported twice in one evaluation is handled once.
TEST(SwitchConditional, RepeatedCaseEntryIsHandledOnce) {
    SwitchModel m(classNamed("Int"), {Value(1LL, 0), Value(2LL, 0), Value(3LL, 0), Value(4LL, 0), Value(5LL, 0),
                                      Value(6LL, 0)},
                  Value(9LL, 0));
    m.addRow(0);
    auto* c = static_cast<Vekton_Impl::IntSwitchConditional*>(m.condition);
    c->evaluate(false);
    m.probe->log.clear();
    m.cases[0]->setValue(Value(9LL, 0));
    c->inputChanged(1);
    m.env.propagate();
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{0, true}}));
    EXPECT_EQ(c->values.valueGroups.count(9), 1u);
    EXPECT_EQ(c->values.valueGroups.count(1), 0u);
    EXPECT_EQ(c->usedGroups.count, 6);
}

// A dependent on a higher layer gets its calls as messages for its layer
// and the current future; deactivations also write a trace line.
TEST(SwitchConditional, DependentOnAnotherLayerGetsMessages) {
    SwitchModel m(classNamed("MapInt"), {Value(1LL, 0), Value(2LL, 0)}, Value(1LL, 0), 1);
    m.env.layerMessages.assign(2, std::vector<std::vector<Vekton_Impl::LayerMessage>>(3));
    m.env.currentFuture = 2;
    m.addRow(0);
    m.addRow(1);
    m.condition->evaluate(false);
    testing::internal::CaptureStdout();
    move(m.env, {{m.selector, Value(2LL, 0)}});
    const std::string trace = testing::internal::GetCapturedStdout();
    m.condition->refreshDependents();
    EXPECT_TRUE(m.probe->log.empty());
    expectQueuedMessages(m.env.layerMessages[1][2], m.probe,
                         {{0, true}, {1, false}, {0, false}, {1, true}, {-1, false}, {-1, false}}, trace);
}

// A dependent on the condition's layer is told at once; a full evaluation
// gives every row one call and then schedules every row's dependent.
TEST(SwitchConditional, FullEvaluationCallsEveryRowThenRefreshes) {
    SwitchModel m(classNamed("Const"), {Value(0LL, 0), Value(1LL, 0)}, Value(1LL, 0));
    m.addRow(1);
    m.addRow(0);
    m.condition->evaluateFull();
    EXPECT_EQ(m.probe->log, (std::vector<Call>{{1, false}, {0, true}}));
    m.env.propagate();
    EXPECT_EQ(m.probe->evaluations, 1);
}

// A registration made in a build that fails is taken back with the build.
TEST(SwitchConditional, FailedBuildTakesBackItsRows) {
    SwitchModel m(classNamed("Full"), {Value(1.0, 0), Value(2.0, 0)}, Value(1.0, 0));
    m.addRow(1);
    try {
        Vekton_Impl::BuildScope scope(m.env);
        m.condition->addDependent(m.probe, 1, 0);
        m.condition->addDependent(m.probe, 2, 5);
        scope.commit();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(m.condition->rows.size(), 1);
    EXPECT_TRUE(m.condition->caseRows[0].empty());
    EXPECT_EQ(m.condition->caseRows[1], std::vector<int>{0});
}

// Rows registered in nested builds go with the build that fails: those
// made before and after an inner build as well as inside it, whether the
// inner build kept its own or not; the rows of each case follow.
TEST(SwitchConditional, NestedBuildsTakeBackTheirRows) {
    struct Case {
        bool rowBefore;  // the outer build registers a row before the inner one opens
        bool innerKeeps;
        bool outerKeeps;
        std::vector<int> ofCase0;  // rows of case 0 afterwards
        std::vector<int> ofCase1;  // rows of case 1 afterwards
    };
    const std::vector<Case> cases = {
        {true, true, true, {1, 3}, {0, 2, 4}},
        {true, false, true, {1}, {0, 2}},
        {true, true, false, {}, {0}},
        {true, false, false, {}, {0}},
        {false, true, true, {2}, {0, 1, 3}},
        {false, false, true, {}, {0, 1}},
        {false, true, false, {}, {0}},
        {false, false, false, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowBefore) + std::to_string(c.innerKeeps) + std::to_string(c.outerKeeps));
        SwitchModel m(classNamed("Full"), {Value(1.0, 0), Value(2.0, 0)}, Value(1.0, 0));
        m.addRow(1);
        int position = 1;
        {
            Vekton_Impl::BuildScope outer(m.env);
            if (c.rowBefore) m.condition->addDependent(m.probe, position++, 0);
            {
                Vekton_Impl::BuildScope inner(m.env);
                m.condition->addDependent(m.probe, position++, 1);
                m.condition->addDependent(m.probe, position++, 0);
                if (c.innerKeeps) inner.commit();
            }
            m.condition->addDependent(m.probe, position++, 1);
            if (c.outerKeeps) outer.commit();
        }
        EXPECT_EQ(m.condition->rows.size(), static_cast<int>(c.ofCase0.size() + c.ofCase1.size()));
        EXPECT_EQ(m.condition->caseRows[0], c.ofCase0);
        EXPECT_EQ(m.condition->caseRows[1], c.ofCase1);
    }
}

}  // namespace
}  // namespace condition_test

/*
 * Runs a table of calls that create continuous, ordinal and categorical variables and checks which
 * of three outcomes each gives: an error, a constant when a single value remains, or a variable
 * with its kind, bounds and starting value. Each row pairs a lambda with an Expected, built by
 * error, constantOf or variable, and becomes one named test. The test body makes the call twice,
 * in a fresh deterministic environment and then in a fresh stochastic one.
 */
#include <cctype>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_support.h"
#include "core/variable_term.h"

namespace {

using DataStructures::Value;

// What a variable member should give: an error, a constant, or a variable.
struct Expected {
    std::string error;  // non-empty: the member raises this
    bool constant;      // a constant of `value` of `kind`
    Value::Kind kind;
    double value;       // the constant, or the variable's starting value
    // 0 is continuous, 1 ordinal and 2 categorical; not read for errors and constants.
    int variableKind;
    double low, high;   // the variable's bounds
};

// These three helpers fill Expected by position, so a change in its field order must be repeated
// in them.
Expected error(const std::string& text) { return {text, false, Value::doubleKind, 0, 0, 0, 0}; }
Expected constantOf(Value::Kind kind, double value) { return {"", true, kind, value, 0, 0, 0}; }
Expected variable(int kind, double low, double high, double start) { return {"", false, Value::doubleKind, start, kind, low, high}; }

struct Case {
    const char* name;
    std::function<Vekton::Term(Vekton::Env&)> make;
    Expected expected;
};

// Messages are compared whole, so spelling and the final newline count. This one also covers a NaN
// bound, and it comes before the check of the starting value: continuous(1, 0, 5) gives this
// error.
const std::string emptyInterval = "Error creating continuous variable: Specified interval is empty!\n";
const std::string continuousInit = "Error creating continuous variable: Intialization value is not in the given interval!\n";
const std::string ordinalNone = "Error creating ordinal variable: No integer values in interval!\n";
// The starting value is rounded before it is checked, with halves going away from zero: 2.5 starts
// at 3, while -0.5 becomes -1 and falls outside 0..10.
const std::string ordinalInit =
    "Error creating ordinal variable: Intialization value is not integer feasible in the given interval!\n";
const std::string categoricalNone = "Error creating categorical variable: No integer values in interval!\n";
const std::string categoricalInit = "Error creating categorical variable: Intialization value is not feasible!\n";
// Raised when no listed value lies inside the interval, whether the list is empty, {11, 12} misses
// 0..10, or 0.2..0.8 holds no integer. It takes precedence over the check of the starting value.
const std::string noneAllowed =
    "Error creating categorical variable: Each decision variable must have at least one allowed value!\n";
// The starting value is rounded, then looked up in the list: with {3, 5}, 4.6 becomes 5 and is
// accepted, while 4 is refused.
const std::string notAllowed =
    "Error creating categorical variable: Initialization value is not integer feasible in the allowed vector!\n";

// The width must be finite too: -1e308 to 1e308 spans 2e308, beyond the largest double of about
// 1.8e308, while -8e307 to 8e307 spans 1.6e308 and is accepted.
const std::string continuousUnbounded = "Error creating continuous variable: Interval bounds and their distance must be finite!\n";
// A finite bound can still be too large: 1e19 exceeds the 64-bit limit of about 9.22e18, while
// 9.2e18 fits.
const std::string ordinalUnbounded =
    "Error creating ordinal variable: Interval bounds must be finite and within the 64-bit integer range!\n";
// Not raised when a list of allowed values is given: infinite bounds with {9, 1} make a variable.
const std::string categoricalUnbounded =
    "Error creating categorical variable: Interval bounds must be finite and within the 64-bit integer range!\n";

using L = std::vector<long long>;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Without a starting value a variable begins at its lowest feasible value, so {12, 5, 5, 3} in
// 0..10 ignores 12 and starts at 3. Ordinal bounds are rounded inward, -0.5 to 0. A single
// remaining value becomes a double constant, except that one allowed value without a starting
// value gives an integer constant. Row names must stay distinct once spaces and punctuation turn
// into underscores, since they become test names.
const std::vector<Case> cases = {
    {"continuous point", [](Vekton::Env& e) { return e.continuous(3, 3); }, constantOf(Value::doubleKind, 3)},
    {"continuous empty", [](Vekton::Env& e) { return e.continuous(3, 2); }, error(emptyInterval)},
    {"continuous NaN", [](Vekton::Env& e) { return e.continuous(nan, 2); }, error(emptyInterval)},
    {"continuous", [](Vekton::Env& e) { return e.continuous(-1, 2.5); }, variable(0, -1, 2.5, -1)},
    {"continuous init on bound", [](Vekton::Env& e) { return e.continuous(0, 1, 1); }, variable(0, 0, 1, 1)},
    {"continuous init outside", [](Vekton::Env& e) { return e.continuous(0, 1, 1.5); }, error(continuousInit)},
    {"continuous empty before init", [](Vekton::Env& e) { return e.continuous(1, 0, 5); }, error(emptyInterval)},
    {"continuous point with init", [](Vekton::Env& e) { return e.continuous(2, 2, 2); }, constantOf(Value::doubleKind, 2)},
    {"continuous point init outside", [](Vekton::Env& e) { return e.continuous(2, 2, 3); }, error(continuousInit)},
    {"categorical no integers", [](Vekton::Env& e) { return e.categorical(0.2, 0.8); }, error(categoricalNone)},
    {"categorical point", [](Vekton::Env& e) { return e.categorical(0.5, 1.4); }, constantOf(Value::doubleKind, 1)},
    {"ordinal rounds inward", [](Vekton::Env& e) { return e.ordinal(-0.5, 3); }, variable(1, 0, 3, 0)},
    {"ordinal no integers", [](Vekton::Env& e) { return e.ordinal(0.1, 0.9, 0.5); }, error(ordinalNone)},
    {"ordinal init half up", [](Vekton::Env& e) { return e.ordinal(0, 10, 2.5); }, variable(1, 0, 10, 3)},
    {"ordinal init rounds out", [](Vekton::Env& e) { return e.ordinal(0, 10, -0.5); }, error(ordinalInit)},
    {"ordinal point with init", [](Vekton::Env& e) { return e.ordinal(0.5, 1.5, 1.2); }, constantOf(Value::doubleKind, 1)},
    {"ordinal point init outside", [](Vekton::Env& e) { return e.ordinal(0.5, 1.5, 3); }, error(ordinalInit)},
    {"categorical init", [](Vekton::Env& e) { return e.categorical(0, 9, 4.4); }, variable(2, 0, 9, 4)},
    {"categorical init outside", [](Vekton::Env& e) { return e.categorical(0, 9, 9.5); }, error(categoricalInit)},
    {"categorical no integers before init", [](Vekton::Env& e) { return e.categorical(0.2, 0.8, 0.5); }, error(categoricalNone)},
    {"categorical point init outside", [](Vekton::Env& e) { return e.categorical(0.5, 1.5, 3); }, error(categoricalInit)},
    {"allowed cleaned", [](Vekton::Env& e) { return e.categorical(0, 10, L{12, 5, 5, 3}); }, variable(2, 0, 10, 3)},
    {"allowed one", [](Vekton::Env& e) { return e.categorical(0, 10, L{5}); }, constantOf(Value::integerKind, 5)},
    {"allowed one with init", [](Vekton::Env& e) { return e.categorical(0, 10, L{5}, 5.4); }, constantOf(Value::doubleKind, 5)},
    {"allowed init rounds", [](Vekton::Env& e) { return e.categorical(0, 10, L{3, 5}, 4.6); }, variable(2, 0, 10, 5)},
    {"allowed init not allowed", [](Vekton::Env& e) { return e.categorical(0, 10, L{3, 5}, 4); }, error(notAllowed)},
    {"allowed one init not allowed", [](Vekton::Env& e) { return e.categorical(0, 10, L{5}, 4); }, error(notAllowed)},
    {"allowed none inside", [](Vekton::Env& e) { return e.categorical(0, 10, L{11, 12}); }, error(noneAllowed)},
    {"allowed no integers", [](Vekton::Env& e) { return e.categorical(0.2, 0.8, L{1}); }, error(noneAllowed)},
    {"allowed none before init", [](Vekton::Env& e) { return e.categorical(0, 10, L{}, 3); }, error(noneAllowed)},
    {"continuous infinite upper", [](Vekton::Env& e) { return e.continuous(0, inf); }, error(continuousUnbounded)},
    {"continuous infinite lower", [](Vekton::Env& e) { return e.continuous(-inf, 0, -1); }, error(continuousUnbounded)},
    {"continuous infinite point", [](Vekton::Env& e) { return e.continuous(inf, inf); }, error(continuousUnbounded)},
    {"continuous overflowing width", [](Vekton::Env& e) { return e.continuous(-1e308, 1e308); }, error(continuousUnbounded)},
    {"continuous widest", [](Vekton::Env& e) { return e.continuous(-8e307, 8e307); }, variable(0, -8e307, 8e307, -8e307)},
    {"ordinal infinite", [](Vekton::Env& e) { return e.ordinal(14.875, inf); }, error(ordinalUnbounded)},
    {"ordinal beyond 64 bits", [](Vekton::Env& e) { return e.ordinal(0, 1e19, 3); }, error(ordinalUnbounded)},
    {"ordinal 64-bit ends", [](Vekton::Env& e) { return e.ordinal(-9.2e18, 9.2e18, 0); }, variable(1, -9.2e18, 9.2e18, 0)},
    {"categorical infinite", [](Vekton::Env& e) { return e.categorical(-inf, 3); }, error(categoricalUnbounded)},
    {"allowed within infinite bounds", [](Vekton::Env& e) { return e.categorical(-inf, inf, L{9, 1}); }, variable(2, -inf, inf, 1)},
};

class VariableMembers : public ::testing::TestWithParam<Case> {};

TEST_P(VariableMembers, CheckCollapseOrMake)
{
    const Expected& x = GetParam().expected;
    for (bool stochastic : {false, true}) {
        Vekton::Env env(stochastic);
        // Baseline for the error branch: a refused call must not leave a wrapper behind.
        const std::size_t wrappers = env.impl()->wrappers.size();
        if (!x.error.empty()) {
            try {
                GetParam().make(env);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), x.error);
            }
            EXPECT_EQ(env.impl()->wrappers.size(), wrappers);
        } else {
            const Vekton::Term t = GetParam().make(env);
            EXPECT_EQ(t.get_value(), x.value);
            // In a stochastic environment the new term has one scenario copy, in a deterministic
            // one none.
            EXPECT_EQ(t.wrapper()->scenarioTerms.size(), stochastic ? 1u : 0u);
            // The cast gives null for a constant, which is how a collapsed interval is told from a
            // variable.
            auto* v = dynamic_cast<Vekton_Impl::VariableTerm*>(api_test::mainOf(t));
            EXPECT_EQ(env.get_number_variables(), x.constant ? 0 : 1);
            if (x.constant) {
                EXPECT_EQ(v, nullptr);
                EXPECT_EQ(api_test::valueOf(t).kind(), x.kind);
            } else {
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->kind, x.variableKind);
                // For ordinals these are the rounded bounds; for categoricals with a list they
                // stay as given, even when infinite.
                EXPECT_EQ(v->lowerBound, x.low);
                EXPECT_EQ(v->upperBound, x.high);
            }
        }
        env.end();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, VariableMembers, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             // GoogleTest names may hold only letters, digits and underscores, so
                             // "ordinal 64-bit ends" becomes ordinal_64_bit_ends. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace

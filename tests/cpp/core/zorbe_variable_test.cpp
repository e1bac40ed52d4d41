#include "core/zorbe_variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::ZorbeVariable;

TEST(ZorbeVariableRecord, IsBuiltFromKindAndBounds) {
    struct Case {
        int kind;
        double lower, upper;
        int type;
        std::vector<std::int64_t> values;
    };
    // The ordinal cases sit on either side of a switch in representation: bounds 0 to 2 give a
    // list of all three values, while 0 to 3 give an integer type with no values listed.
    for (const Case& c : {Case{Vekton_Impl::ordinalKind, 0, 2, Corrobane::listType, {0, 1, 2}},
                          Case{Vekton_Impl::ordinalKind, 0, 3, Corrobane::integerType, {}},
                          Case{Vekton_Impl::continuousKind, -1.5, 2.5, Corrobane::continuousType, {}}}) {
        Env env(false);
        auto* h = new Vekton_Impl::TermWrapper(&env);
        ZorbeVariable record(&env, h, c.kind, c.lower, c.upper);
        // Reading through the base reference checks the fields as code that knows only
        // Corrobane::Variable sees them.
        const Corrobane::Variable& searchView = record;
        EXPECT_EQ(searchView.type, c.type);
        EXPECT_EQ(searchView.values, c.values);
        EXPECT_DOUBLE_EQ(searchView.range, c.upper - c.lower);
        EXPECT_EQ(record.handle, h);
        EXPECT_EQ(record.env, &env);
    }
}

TEST(ZorbeVariableRecord, KeepsARecordFilledByItsMaker) {
    Env env(false);
    auto* h = new Vekton_Impl::TermWrapper(&env);
    Corrobane::Variable position;
    position.type = Corrobane::positionType;
    position.upper = position.range = 3;
    position.values = position.valuesCopy = {0, 1, 2, 3};
    position.group = 2;
    position.member = 1;
    ZorbeVariable record(&env, h, position);
    EXPECT_EQ(record.type, Corrobane::positionType);
    EXPECT_EQ(record.values, position.values);
    EXPECT_EQ(record.group, 2);
    EXPECT_EQ(record.member, 1);
    EXPECT_EQ(record.handle, h);
}

// Every kind of record against values inside, outside and beside its domain:
// what toDomain makes of each (NaN: refused) and whether contains takes it as it is.
TEST(ZorbeVariableRecord, MovesValuesIntoItsDomain) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Corrobane::Variable gaps;
    gaps.type = Corrobane::listType;
    gaps.lower = 1;
    gaps.upper = gaps.range = 9;
    // The values are unsorted and the bounds 1 and 9 are not among them, so the list has to
    // decide: 4 lies within the bounds and is still refused.
    gaps.values = gaps.valuesCopy = {7, 2, 5};
    Corrobane::Variable position;
    position.type = Corrobane::positionType;
    position.upper = position.range = 3;
    position.values = position.valuesCopy = {0, 1, 2, 3};
    Corrobane::Variable weight;
    weight.type = Corrobane::weightType;
    weight.upper = weight.range = 1;
    const Corrobane::Variable records[] = {Corrobane::Variable(Corrobane::continuousType, -1.5, 2.5),
                                           Corrobane::Variable(Corrobane::integerType, 0, 10),
                                           Corrobane::Variable(Corrobane::integerType, 0, 2), gaps, position, weight};
    struct Case {
        int record;
        double x;
        double inside;  // NaN: refused
        bool contained;
    };
    // Continuous and integer records clamp, while list and position records refuse what is not a
    // value of theirs. Whole-number records round first: for integers 0 to 10, 10.4 becomes 10 and
    // counts as contained, but -0.6 rounds to -1, is moved to 0 and does not.
    const Case cases[] = {
        {0, 1.25, 1.25, true},  {0, 2.5, 2.5, true},    {0, 2.6, 2.5, false},  {0, -inf, -1.5, false},
        {0, nan, nan, false},   {1, 3.4, 3, true},      {1, 10.4, 10, true},   {1, 11, 10, false},
        {1, 1e300, 10, false},  {1, -0.6, 0, false},    {1, nan, nan, false},  {2, 2, 2, true},
        {2, 5, 2, false},       {3, 5, 5, true},        {3, 4.6, 5, true},     {3, 4, nan, false},
        {3, 0, nan, false},     {3, 1e300, nan, false}, {3, -inf, nan, false}, {4, 2.6, 3, true},
        {4, 4, nan, false},     {4, -1, nan, false},    {5, 0.25, 0.25, true}, {5, 1.5, 1, false},
    };
    Env env(false);
    for (const Case& c : cases) {
        ZorbeVariable record(&env, new Vekton_Impl::TermWrapper(&env), records[c.record]);
        double x = c.x;
        const bool usable = record.toDomain(x);
        EXPECT_EQ(usable, !std::isnan(c.inside)) << c.record << ": " << c.x;
        if (usable) {
            EXPECT_EQ(x, c.inside) << c.record << ": " << c.x;
        }
        EXPECT_EQ(record.contains(c.x), c.contained) << c.record << ": " << c.x;
    }
}

}  // namespace

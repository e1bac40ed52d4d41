#include "core/zorbe_variable.h"

#include <gtest/gtest.h>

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
    for (const Case& c : {Case{Vekton_Impl::ordinalKind, 0, 2, Corrobane::listType, {0, 1, 2}},
                          Case{Vekton_Impl::ordinalKind, 0, 3, Corrobane::integerType, {}},
                          Case{Vekton_Impl::continuousKind, -1.5, 2.5, Corrobane::continuousType, {}}}) {
        Env env(false);
        auto* h = new Vekton_Impl::TermWrapper(&env);
        ZorbeVariable record(&env, h, c.kind, c.lower, c.upper);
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

}  // namespace

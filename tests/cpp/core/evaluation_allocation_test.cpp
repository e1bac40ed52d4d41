// Propagating changes through operator terms and collections, switching
// collection inputs on and off included, takes no memory once the change
// stacks are allocated and the changed-input lists have grown to their size.
#include <vector>

#include <gtest/gtest.h>

#include "core/and_or_term.h"
#include "core/binary.h"
#include "core/min_term.h"
#include "core/mutable_data.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/unary.h"
#include "engine/env.h"
#include "support/switching_rounds.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Collection;
using Vekton_Impl::Term;

TEST(EvaluationAllocation, PropagationTakesNoMemory) {
    Vekton_Impl::Env env(false);
    const std::vector<Vekton_Impl::MutableData*> leaves = test_support::sixLeaves(env);
    const std::vector<Term*> in(leaves.begin(), leaves.end());

    std::vector<Term*> operators;
    for (int op = 0; op < Vekton_Impl::unaryOpcodeCount; ++op)
        operators.push_back(new Vekton_Impl::Unary(&env, op, in[op % 6]));
    for (int op = 0; op < Vekton_Impl::binaryOpcodeCount; ++op)
        operators.push_back(new Vekton_Impl::Binary(&env, op, in[op % 6], in[(op + 1) % 6]));
    const std::vector<Collection*> collections{
        new Vekton_Impl::Sum(&env, in), new Vekton_Impl::Prod(&env, in), new Vekton_Impl::AndTerm(&env, in),
        new Vekton_Impl::OrTerm(&env, in), new Vekton_Impl::MinTerm(&env, in),
        new Vekton_Impl::Sum(&env, operators)};
    EXPECT_EQ(test_support::allocationsOverSwitchingRounds(env, leaves, collections), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include "support/random_graph.h"
#include "support/test_composites.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::Term;

const testsupport::TermFamily loggingComposites{
    "logging composites",
    {
        {"sum", 1, 7, [](Env& env, const std::vector<Term*>& in) -> Term* { return new testsupport::LoggingSum(&env, in); }},
        {"max", 1, 3, [](Env& env, const std::vector<Term*>& in) -> Term* { return new testsupport::LoggingMax(&env, in); }},
    },
};

class IncrementalPropagation : public ::testing::TestWithParam<unsigned> {};

TEST_P(IncrementalPropagation, EveryTermEqualsItsFromScratchValue) {
    testsupport::checkIncrementalAgainstScratch(loggingComposites, GetParam());
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, IncrementalPropagation, ::testing::Range(1u, 31u));

}  // namespace

#include <gtest/gtest.h>

#include <set>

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

// Each propagation evaluates a composite at most once, in increasing depth.
void expectEachEvaluatedOnceByDepth() {
    const auto& log = testsupport::evaluationLog();
    std::set<const Vekton_Impl::Composite*> seen;
    for (size_t i = 0; i < log.size(); ++i) {
        ASSERT_TRUE(seen.insert(log[i]).second) << "composite " << log[i]->id << " evaluated twice";
        if (i > 0) {
            ASSERT_LE(log[i - 1]->depth, log[i]->depth);
        }
    }
}

TEST_P(IncrementalPropagation, EveryTermEqualsItsFromScratchValue) {
    testsupport::checkIncrementalAgainstScratch(
        loggingComposites, GetParam(), testsupport::GraphShape(), [] { testsupport::evaluationLog().clear(); },
        expectEachEvaluatedOnceByDepth);
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, IncrementalPropagation, ::testing::Range(1u, 31u));

}  // namespace

#include <gtest/gtest.h>

#include <set>

#include "support/random_graph.h"
#include "support/test_composites.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::Term;

testsupport::TermFamily makeLoggingComposites() {
    testsupport::TermFamily family;
    family.name = "logging composites";
    family.factories = {
        {"sum", 1, 7, [](Env& env, const std::vector<Term*>& in) -> Term* { return new testsupport::LoggingSum(&env, in); }},
        {"max", 1, 3, [](Env& env, const std::vector<Term*>& in) -> Term* { return new testsupport::LoggingMax(&env, in); }},
    };
    return family;
}

const testsupport::TermFamily loggingComposites = makeLoggingComposites();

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

// Integer leaves only: sums stay exact integers, so any lost or repeated
// update shows as a wrong number, not as rounding.
TEST(IncrementalPropagationIntegers, EveryTermEqualsItsFromScratchValue) {
    testsupport::TermFamily integers = loggingComposites;
    integers.leafValue = [](std::mt19937& rng) {
        return DataStructures::Value(static_cast<long long>(rng() % 7) - 3, 0);
    };
    testsupport::GraphShape deep;
    deep.leaves = 4;
    deep.composites = 60;
    for (unsigned seed = 100; seed < 110; ++seed) testsupport::checkIncrementalAgainstScratch(integers, seed, deep);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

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

// Watches one round: every term's value before the leaves change, then the
// evaluations of the propagation.
class RoundWatch {
public:
    void before(const std::vector<Term*>& terms) {
        testsupport::evaluationLog().clear();
        start.clear();
        for (const Term* t : terms) start[t] = t->current.toDouble();
    }

    // A composite is evaluated at most once per propagation, in increasing
    // depth, and exactly when one of its inputs moved by at least the
    // tolerance (a leaf set this round, or a composite evaluated to a new
    // number): the change reaches every dependent and nothing else runs.
    void after(const std::vector<Term*>& terms) {
        const auto& log = testsupport::evaluationLog();
        std::set<const Term*> evaluated;
        for (size_t i = 0; i < log.size(); ++i) {
            const auto* t = dynamic_cast<const Term*>(log[i]);
            ASSERT_TRUE(evaluated.insert(t).second) << "composite " << log[i]->id << " evaluated twice";
            if (i > 0) {
                ASSERT_LE(log[i - 1]->depth, log[i]->depth);
            }
        }
        auto moved = [&](const Term* t) {
            const bool leaf = dynamic_cast<const Vekton_Impl::Composite*>(t) == nullptr;
            return (leaf || evaluated.count(t) > 0) &&
                   !(std::fabs(t->current.toDouble() - start.at(t)) < DataStructures::valueTolerance);
        };
        for (const Term* t : terms) {
            const auto* c = dynamic_cast<const Vekton_Impl::Composite*>(t);
            if (c == nullptr) continue;
            const bool told = std::any_of(c->inputs.begin(), c->inputs.end(), moved);
            ASSERT_EQ(evaluated.count(t) > 0, told) << "composite " << c->id << (told ? " missed" : " evaluated needlessly");
        }
    }

private:
    std::map<const Term*, double> start;
};

TEST_P(IncrementalPropagation, EveryTermEqualsItsFromScratchValue) {
    RoundWatch watch;
    testsupport::checkIncrementalAgainstScratch(
        loggingComposites, GetParam(), testsupport::GraphShape(),
        [&](const std::vector<Term*>& terms) { watch.before(terms); },
        [&](const std::vector<Term*>& terms) { watch.after(terms); });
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

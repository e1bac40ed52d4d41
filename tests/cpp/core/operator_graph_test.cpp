// Operator terms and collections mixed in random graphs of the term graph's
// differential check: after every propagation each term equals a copy built
// from scratch over the same leaf values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/and_or_term.h"
#include "core/binary.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
#include "core/unary.h"
#include "support/random_graph.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::Term;

template <typename C>
testsupport::TermFactory collection(const std::string& name, int maxInputs) {
    return {name, 1, maxInputs, [](Env& env, const std::vector<Term*>& in) -> Term* { return new C(&env, in); }};
}

// The opcodes whose results stay defined, bounded and continuous on defined
// inputs, so that a rounding difference between an incremental and a full
// sum can neither flip a result (ceil, the sign test of the bound score) nor
// leave an undefined mark in a running sum, and that never move by less
// than the change tolerance (as norm_cdf far out does, which no consumer is
// told of); with every collection.
testsupport::TermFamily operatorsAndCollections() {
    testsupport::TermFamily family;
    family.name = "operators and collections";
    for (int op : {0, 1, 4, 5, 10, 11, 14, 15}) {
        family.factories.push_back({"unary " + std::to_string(op), 1, 1, [op](Env& env, const std::vector<Term*>& in) -> Term* {
                                        return new Vekton_Impl::Unary(&env, op, in[0]);
                                    }});
    }
    for (int op : {0, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18}) {
        // A violation measure moves by 0.0005 f'(t) times the move of its
        // gap t: a gap moving by less than 2e-5 where f rises linearly moves
        // it by less than the change tolerance, and its consumers never hear
        // of it. Over leaves, whose moves are at least 0.01, every move is told.
        const int leadingLeaves = op == 16 || op == 18 ? 2 : 0;
        family.factories.push_back({"binary " + std::to_string(op), 2, 2,
                                    [op](Env& env, const std::vector<Term*>& in) -> Term* {
                                        return new Vekton_Impl::Binary(&env, op, in[0], in[1]);
                                    },
                                    false, leadingLeaves});
    }
    for (int copies = 0; copies < 3; ++copies) {
        family.factories.push_back(collection<Vekton_Impl::Sum>("sum", 6));
        family.factories.push_back(collection<Vekton_Impl::Prod>("prod", 3));
        family.factories.push_back(collection<Vekton_Impl::AndTerm>("and", 6));
        family.factories.push_back(collection<Vekton_Impl::OrTerm>("or", 6));
        family.factories.push_back(collection<Vekton_Impl::MinTerm>("min", 6));
    }
    return family;
}

class OperatorGraph : public ::testing::TestWithParam<unsigned> {};

TEST_P(OperatorGraph, EveryTermEqualsItsFromScratchValue) {
    static const testsupport::TermFamily family = operatorsAndCollections();
    testsupport::checkIncrementalAgainstScratch(family, GetParam());
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, OperatorGraph, ::testing::Range(1u, 41u));

}  // namespace

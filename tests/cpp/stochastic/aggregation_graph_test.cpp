// Aggregations in random graphs of the term graph's differential check, in
// their plain form and tied to switch conditions whose selectors are nodes
// of the graph, so that propagations switch inputs on and off: after every
// propagation each term equals a copy built from scratch over the same leaf
// values.
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/and_or_term.h"
#include "core/min_term.h"
#include "core/prod.h"
#include "core/sum.h"
#include "stochastic/extremes.h"
#include "stochastic/geometric_mean.h"
#include "stochastic/input_conditions.h"
#include "stochastic/mean.h"
#include "stochastic/norm.h"
#include "stochastic/variance.h"
#include "support/cycling_switch.h"
#include "support/random_graph.h"

namespace {

using Vekton_Impl::Env;
using Vekton_Impl::SwitchConditional;
using Vekton_Impl::SwitchRows;
using Vekton_Impl::Term;

template <typename C>
testsupport::TermFactory plain(const std::string& name, int maxInputs) {
    return {name, 1, maxInputs, [](Env& env, const std::vector<Term*>& in) -> Term* { return new C(&env, in); }};
}

// Over in[1..], input i tied to case i % 3 of a condition on in[0], a leaf
// (a computed selector could round differently in the copy from scratch).
template <typename C>
testsupport::TermFactory eachCase(const std::string& name, int maxInputs) {
    return {name + " per case", 2, maxInputs + 1, [](Env& env, const std::vector<Term*>& in) -> Term* {
                auto* condition = new testsupport::CyclingSwitch(&env, in[0], 3);
                const std::vector<Term*> terms(in.begin() + 1, in.end());
                std::vector<int> cases;
                for (size_t i = 0; i < terms.size(); ++i) cases.push_back(static_cast<int>(i % 3));
                return new C(&env, terms,
                             SwitchRows(std::vector<SwitchConditional*>(terms.size(), condition), cases));
            },
            false, 1};
}

// Over in[1..], every input tied to case 1 of a condition on in[0]: all
// inputs switch together.
template <typename C>
testsupport::TermFactory commonCase(const std::string& name, int maxInputs) {
    return {name + " one case", 2, maxInputs + 1, [](Env& env, const std::vector<Term*>& in) -> Term* {
                auto* condition = new testsupport::CyclingSwitch(&env, in[0], 2);
                const std::vector<Term*> terms(in.begin() + 1, in.end());
                return new C(&env, terms, SwitchRows(std::vector<SwitchConditional*>(terms.size(), condition), 1));
            },
            false, 1};
}

// Over in[1..], input i counting while the leaf in[0] lies in [i - 4, i],
// by an interval condition.
template <typename C>
testsupport::TermFactory eachInterval(const std::string& name, int maxInputs) {
    return {name + " per interval", 2, maxInputs + 1,
            [](Env& env, const std::vector<Term*>& in) -> Term* {
                auto* condition = new Vekton_Impl::IntervalConditional(&env, in[0]);
                const std::vector<Term*> terms(in.begin() + 1, in.end());
                std::vector<double> lows;
                std::vector<double> highs;
                for (size_t i = 0; i < terms.size(); ++i) {
                    lows.push_back(static_cast<double>(i) - 4);
                    highs.push_back(static_cast<double>(i));
                }
                return new C(&env, terms,
                             Vekton_Impl::IntervalRows(std::vector<Vekton_Impl::IntervalConditional*>(terms.size(), condition),
                                                       lows, highs));
            },
            false, 1};
}

template <typename C>
void addForms(testsupport::TermFamily& family, const std::string& name, int maxInputs, bool plainForm = true) {
    if (plainForm) family.factories.push_back(plain<C>(name, maxInputs));
    family.factories.push_back(eachCase<C>(name, maxInputs));
    family.factories.push_back(commonCase<C>(name, maxInputs));
    family.factories.push_back(eachInterval<C>(name, maxInputs));
}

testsupport::TermFamily runningAggregates() {
    testsupport::TermFamily family;
    family.name = "aggregations";
    addForms<Vekton_Impl::Mean>(family, "mean", 6);
    addForms<Vekton_Impl::AveAbsValue>(family, "mean absolute value", 6);
    addForms<Vekton_Impl::RMSV>(family, "root mean square", 6);
    addForms<Vekton_Impl::Norm1>(family, "1-norm", 6);
    addForms<Vekton_Impl::Norm2>(family, "2-norm", 6);
    addForms<Vekton_Impl::Variance>(family, "variance", 6);
    addForms<Vekton_Impl::SampleVariance>(family, "sample variance", 6);
    addForms<Vekton_Impl::StandardDeviation>(family, "standard deviation", 6);
    addForms<Vekton_Impl::GeoMean>(family, "geometric mean", 4);
    family.factories.push_back(plain<Vekton_Impl::MaxTerm>("max", 6));
    addForms<Vekton_Impl::Sum>(family, "sum", 6, false);
    addForms<Vekton_Impl::Prod>(family, "prod", 3, false);
    addForms<Vekton_Impl::AndTerm>(family, "and", 6, false);
    addForms<Vekton_Impl::OrTerm>(family, "or", 6, false);
    return family;
}

// Extremes, whose start values -1e20 and 1e20 would swamp the sums above
// with rounding; positions only over distinct leaves whose values do not
// tie, so that the position is the same whatever the order of evaluation.
testsupport::TermFamily extremes() {
    testsupport::TermFamily family;
    family.name = "extremes";
    family.mutableLeavesOnly = true;
    family.leafValue = [](std::mt19937& rng) {
        return DataStructures::Value(static_cast<double>(rng() % 2000001) / 1e5 - 10, 0);
    };
    for (testsupport::TermFactory f :
         {plain<Vekton_Impl::ArgmaxTerm>("argmax", 6), eachCase<Vekton_Impl::ArgmaxTerm>("argmax", 6),
          commonCase<Vekton_Impl::ArgmaxTerm>("argmax", 6), eachInterval<Vekton_Impl::ArgmaxTerm>("argmax", 6),
          plain<Vekton_Impl::ArgminTerm>("argmin", 6), eachInterval<Vekton_Impl::ArgminTerm>("argmin", 6),
          eachCase<Vekton_Impl::ArgminTerm>("argmin", 6), commonCase<Vekton_Impl::ArgminTerm>("argmin", 6)}) {
        f.distinctLeafInputs = true;
        family.factories.push_back(f);
    }
    addForms<Vekton_Impl::MaxTerm>(family, "max", 6);
    addForms<Vekton_Impl::MinTerm>(family, "min", 6, false);
    return family;
}

class AggregationGraph : public ::testing::TestWithParam<unsigned> {};

TEST_P(AggregationGraph, EveryTermEqualsItsFromScratchValue) {
    static const testsupport::TermFamily family = runningAggregates();
    std::ostringstream notes;  // the variance's correction notes
    std::streambuf* out = std::cout.rdbuf(notes.rdbuf());
    testsupport::checkIncrementalAgainstScratch(family, GetParam());
    std::cout.rdbuf(out);
}

TEST_P(AggregationGraph, EveryExtremeEqualsItsFromScratchValue) {
    static const testsupport::TermFamily family = extremes();
    testsupport::checkIncrementalAgainstScratch(family, GetParam());
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, AggregationGraph, ::testing::Range(1u, 41u));

}  // namespace

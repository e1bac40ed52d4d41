// Choice of the variables the local search moves next: blocked variables are
// left out, guided picks come from a random pool weighted by priority, random
// picks fill up. The per-variable score and flag terms are part of the graph,
// so their values are current whenever the search asks.
#include "engine/env.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "engine/weighted_sample.h"
#include "ZORBELIB/index_set.h"
#include "ZORBELIB/search_draws.h"
#include "ZORBELIB/shuffle_order.h"
#include "ZORBELIB/sorting.h"

namespace Vekton_Impl {

namespace {

// Sets the first `count` (at least 1) positions of `shuffle` to 0..count-1
// and shuffles them: the draws and the result of a fresh ShuffleOrder(count).
void shuffleIdentity(Corrobane::ShuffleOrder* shuffle, int count) {
    shuffle->count = count;
    for (int i = 0; i < count; ++i) shuffle->order[i] = i;
    shuffle->shuffle();
}

// A priority score the weights and the ordering can use: NaN counts as the
// lowest score, and scores are clamped to +-1e300 so that the span of a pool
// and every weight stay finite.
double usableScore(double score) {
    constexpr double limit = 1e300;
    return std::isnan(score) ? -limit : std::min(std::max(score, -limit), limit);
}

}  // namespace

void GivenTerms::add(const std::vector<VariableTerm*>& variables, VariableTerm* variable, TermWrapper* term) {
    stale = true;
    if (!everyVariableListed) {
        for (VariableTerm* v : variables) byVariable[v];
        everyVariableListed = true;
    }
    byVariable[variable].push_back(term);
}

void Env::variablePriority(VariableTerm* variable, TermWrapper* priority) {
    priorities.add(variableTerms, variable, priority);
}

void Env::variableBlock(VariableTerm* variable, TermWrapper* condition) {
    blocks.add(variableTerms, variable, condition);
}

void Env::buildPriorityScores() { buildCombinedTerms(priorities, Vekton::Sum, DataStructures::Value(0LL, 0)); }

void Env::buildBlockFlags() { buildCombinedTerms(blocks, Vekton::Or, DataStructures::Value(false)); }

void Env::buildCombinedTerms(GivenTerms& terms, int kind, const DataStructures::Value& none) {
    const int n = static_cast<int>(variableTerms.size());
    if (terms.combinedFor(variableTerms.size())) return;
    terms.noteCombining();
    std::map<VariableTerm*, std::vector<TermWrapper*>>& given = terms.byVariable;
    std::vector<TermWrapper*>& combined = terms.combined;
    // Lists only grow, so an old entry that is neither in its variable's list
    // nor a constant is a combination this build made: retire it.
    for (std::size_t i = 0; i < combined.size(); ++i) {
        const std::vector<TermWrapper*>& list = given[variableTerms[i]];
        TermWrapper* old = combined[i];
        if (std::find(list.begin(), list.end(), old) == list.end()) retire(old);
    }
    combined.resize(n);
    for (int i = 0; i < n; ++i) {
        const std::vector<TermWrapper*>& list = given[variableTerms[i]];
        if (list.empty())
            combined[i] = makeConstant(none);
        else if (list.size() == 1)
            combined[i] = list[0];
        else
            combined[i] = aggregate(kind, list);
    }
    terms.noteCombined();
}

const std::vector<int>& Env::selectMoveVariables(int nGuided, int nRandom, bool fromMain) {
    const int n = static_cast<int>(variableTerms.size());
    const bool readScenario = !fromMain && scenarioEnv != nullptr;
    auto termOf = [readScenario](TermWrapper* h) { return readScenario ? h->scenarioTerm(0) : h->main; };
    MoveSelectionScratch& s = moveSelection;
    s.fit(n);

    int g = 0;
    int r = nRandom + nGuided;
    if (!priorities.byVariable.empty()) {
        g = std::min(nGuided, n);
        r = nRandom;
    }
    r = std::min(r, n - g);

    std::vector<int>& candidates = s.candidates;
    std::vector<int>& picked = s.picked;
    if (blocks.byVariable.empty() && g == 0 && r < n) {
        // The picks are the first r places of the random order, settled by
        // the shuffle's first r steps; the other steps only draw. s.order
        // holds 0..n-1 between selections: only its first r places and the
        // places of the variables picked from beyond them moved.
        int* order = s.order->order;
        Corrobane::shuffleFront(order, n, r);
        picked.assign(order, order + r);
        for (int v : picked) order[v] = v;
        for (int i = 0; i < r; ++i) order[i] = i;
        return picked;
    }
    candidates.resize(n);
    for (int i = 0; i < n; ++i) candidates[i] = i;
    Corrobane::shuffleFront(candidates.data(), n, n);
    if (!blocks.byVariable.empty()) {
        buildBlockFlags();
        const auto blocked = [&](int v) { return termOf(blocks.combined[v])->current.toBool(); };
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(), blocked), candidates.end());
    }
    const int u = static_cast<int>(candidates.size());
    if (g + r >= u) return candidates;
    if (g == 0) {
        // Without guided picks the random picks are the first candidates.
        picked.assign(candidates.begin(), candidates.begin() + r);
        return picked;
    }

    Corrobane::IndexSet& remaining = s.remaining;  // candidate positions not yet picked
    remaining.clear();
    for (int p = 0; p < u; ++p) remaining.insert(p);
    picked.clear();
    if (g >= 1) {
        buildPriorityScores();
        const int m = std::min(u, static_cast<int>(std::round(u * Corrobane::drawUniformReal(0.4, 0.7))));
        if (g < m) {
            std::vector<double>& scores = s.scores;
            scores.resize(m);
            for (int j = 0; j < m; ++j)
                scores[j] = usableScore(termOf(priorities.combined[candidates[j]])->current.toDouble());
            std::vector<int>& chosen = s.chosen;
            if (Corrobane::drawUniformReal(0, 1) < 0.8) {
                double hi = -1e10;
                double lo = 1e10;
                for (double score : scores) {
                    hi = std::max(hi, score);
                    lo = std::min(lo, score);
                }
                double span = hi - lo;
                if (span < 1e-4) span = 1;
                std::vector<double>& weights = s.weights;
                weights.resize(m);
                double total = 0;
                for (int j = 0; j < m; ++j) total += weights[j] = (scores[j] - lo) / span * 100 + 1;
                for (double& w : weights) w /= total;
                weightedSample(weights.data(), m, g, *s.reservoir, chosen);
            } else {
                for (double& score : scores) score = -score;
                chosen.resize(m);
                Corrobane::partialSortWithIndex(m, scores.data(), chosen.data(), g, true);
                chosen.resize(g);
            }
            for (int p : chosen) {
                picked.push_back(candidates[p]);
                remaining.erase(p);
            }
        } else {
            for (int p = 0; p < g; ++p) {
                picked.push_back(candidates[p]);
                remaining.erase(p);
            }
        }
    }
    if (r >= 1) {
        const int q = std::min(remaining.count, g + r - static_cast<int>(picked.size()));
        for (int i = 0; i < q; ++i) picked.push_back(candidates[remaining.items()[i]]);
    }
    if (g == 0 || r == 0) return picked;
    const int count = static_cast<int>(picked.size());
    shuffleIdentity(s.reorder.get(), count);
    s.reordered.resize(count);
    for (int i = 0; i < count; ++i) s.reordered[i] = picked[s.reorder->order[i]];
    return s.reordered;
}

}  // namespace Vekton_Impl

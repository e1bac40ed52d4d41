#pragma once

// Differential check of incremental evaluation: random DAGs of leaves and
// composites of one family are built in an environment, random leaves are
// changed and propagated, and after every propagation each term must equal
// the same term of a fresh copy built from scratch over the current leaf
// values. A family of terms plugs in with a list of factories:
//
//     testsupport::TermFamily sums;
//     sums.name = "sums";
//     sums.factories = {{"sum", 1, 6, makeSum}};
//     testsupport::checkIncrementalAgainstScratch(sums, seed);

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/constant_data.h"
#include "core/mutable_data.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace testsupport {

// Builds one term of a family over the given inputs in env.
struct TermFactory {
    std::string name;
    int minInputs;
    int maxInputs;
    std::function<Vekton_Impl::Term*(Vekton_Impl::Env&, const std::vector<Vekton_Impl::Term*>&)> make;
    // Inputs are distinct leaves (for terms whose result depends on which of
    // equal inputs comes first).
    bool distinctLeafInputs = false;
    // The first this many inputs are leaves (for inputs whose exact value
    // matters, such as the selector of a condition that rounds it).
    int leadingLeaves = 0;
};

// The terms a differential run draws its composites from.
struct TermFamily {
    std::string name;
    std::vector<TermFactory> factories;
    // Leaves may hold undefined values (for families whose results do not
    // keep an undefined mark longer than a recomputation would).
    bool undefinedLeaves = false;
    // Leaves may hold bools and integers besides doubles.
    bool mixedKinds = true;
    // When set, draws the values of mutable leaves instead of the above
    // (for families that need particular inputs, such as truth values).
    std::function<DataStructures::Value(std::mt19937&)> leafValue;
    // Every leaf is a mutable leaf (so that leafValue decides all leaf values).
    bool mutableLeavesOnly = false;
};

// Shape of the random graphs.
struct GraphShape {
    int leaves = 8;
    int composites = 25;
    int rounds = 40;           // propagations per graph
    int maxChangesPerRound = 4;
};

// A recipe of a graph: leaves first, then composites over earlier nodes.
class RandomGraph {
public:
    enum LeafKind { constantLeaf, mutableLeaf, continuousLeaf, ordinalLeaf };

    struct Node {
        int factory = -1;  // -1: a leaf
        LeafKind leaf = mutableLeaf;
        std::vector<int> inputs;
    };

    RandomGraph(const TermFamily& family, const GraphShape& shape, std::mt19937& rng)
        : family(family), rng(rng) {
        for (int i = 0; i < shape.leaves; ++i) {
            Node n;
            n.leaf = family.mutableLeavesOnly ? mutableLeaf : static_cast<LeafKind>(draw(4));
            nodes.push_back(n);
            values.push_back(randomLeafValue(n.leaf));
        }
        for (int i = 0; i < shape.composites; ++i) {
            Node n;
            n.factory = draw(static_cast<int>(family.factories.size()));
            const TermFactory& f = family.factories[n.factory];
            const int k = f.minInputs + draw(f.maxInputs - f.minInputs + 1);
            const int size = static_cast<int>(nodes.size());
            if (f.distinctLeafInputs) {
                for (int leaf = 0; leaf < shape.leaves; ++leaf) {
                    // Takes each leaf with the probability that leaves k to pick.
                    const int wanted = k - static_cast<int>(n.inputs.size());
                    if (draw(shape.leaves - leaf) < wanted) n.inputs.push_back(leaf);
                }
                nodes.push_back(n);
                continue;
            }
            for (int j = 0; j < f.leadingLeaves; ++j) n.inputs.push_back(draw(shape.leaves));
            for (int j = f.leadingLeaves; j < k; ++j) {
                // Prefer recent nodes so that the graph grows deep.
                const int back = std::min(size, 1 + draw(6));
                n.inputs.push_back(draw(2) == 0 ? size - back : draw(size));
            }
            nodes.push_back(n);
        }
    }

    // Builds the graph in env with the recipe's leaf values; returns the
    // term of every node.
    std::vector<Vekton_Impl::Term*> build(Vekton_Impl::Env& env) const {
        std::vector<Vekton_Impl::Term*> terms;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (n.factory < 0) {
                terms.push_back(makeLeaf(env, n.leaf, values[i]));
                continue;
            }
            std::vector<Vekton_Impl::Term*> in;
            for (int j : n.inputs) in.push_back(terms[j]);
            terms.push_back(family.factories[n.factory].make(env, in));
        }
        return terms;
    }

    // Sets random leaves of the built graph to new random values, keeping
    // the recipe's leaf values in step. Each leaf changes at most once per
    // propagation: the incremental rules rely on an input's `previous`
    // being the value its consumers last saw.
    void changeLeaves(const std::vector<Vekton_Impl::Term*>& terms, int maxChanges) {
        const int changes = 1 + draw(maxChanges);
        std::vector<bool> changed(nodes.size(), false);
        for (int c = 0; c < changes; ++c) {
            const int i = draw(static_cast<int>(nodes.size()));
            const Node& n = nodes[i];
            if (n.factory >= 0 || n.leaf == constantLeaf || changed[i]) continue;
            changed[i] = true;
            DataStructures::Value v = randomLeafValue(n.leaf);
            if (n.leaf == mutableLeaf) {
                static_cast<Vekton_Impl::MutableData*>(terms[i])->setValue(v);
            } else {
                static_cast<Vekton_Impl::VariableTerm*>(terms[i])->setValue(v.toDouble());
            }
            values[i] = terms[i]->current;
        }
    }

    // Describes node i for a failure message.
    std::string describe(int i) const {
        const Node& n = nodes[i];
        if (n.factory < 0) return "leaf " + std::to_string(i);
        std::ostringstream s;
        s << family.factories[n.factory].name << " node " << i << " over";
        for (int j : n.inputs) s << ' ' << j;
        return s.str();
    }

    std::vector<Node> nodes;
    std::vector<DataStructures::Value> values;  // current leaf values

private:
    int draw(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }

    DataStructures::Value randomLeafValue(LeafKind kind) {
        if (kind == continuousLeaf) return DataStructures::Value(draw(2001) / 100.0 - 10, 0);
        if (kind == ordinalLeaf) return DataStructures::Value(static_cast<long long>(draw(11) - 5), 0);
        if (family.leafValue) return family.leafValue(rng);
        const int undefined = family.undefinedLeaves && draw(8) == 0 ? 1 : 0;
        switch (family.mixedKinds ? draw(4) : 0) {
        case 1: return DataStructures::Value(static_cast<long long>(draw(11) - 5), undefined);
        case 2: {
            DataStructures::Value b(draw(2) == 1);
            b.undefined = undefined;
            return b;
        }
        case 3: return DataStructures::Value(static_cast<double>(draw(5)), undefined);  // repeats often
        default: return DataStructures::Value(draw(2001) / 100.0 - 10, undefined);
        }
    }

    static Vekton_Impl::Term* makeLeaf(Vekton_Impl::Env& env, LeafKind kind, const DataStructures::Value& v) {
        switch (kind) {
        case constantLeaf: return new Vekton_Impl::ConstantData(&env, v);
        case mutableLeaf: return new Vekton_Impl::MutableData(&env, 0, 0, v);
        case continuousLeaf: {
            auto* x = new Vekton_Impl::VariableTerm(&env, Vekton_Impl::continuousKind, -10.0, 10.0);
            x->resetValue(v.toDouble());
            return x;
        }
        case ordinalLeaf: {
            auto* x = new Vekton_Impl::VariableTerm(&env, Vekton_Impl::ordinalKind, -5.0, 5.0);
            x->resetValue(v.toDouble());
            return x;
        }
        }
        return nullptr;
    }

    const TermFamily& family;
    std::mt19937& rng;
};

// True when two term values agree: the same undefined mark and, when
// defined, numbers equal up to a relative 1e-9 (NaN equals NaN).
inline bool sameValue(const DataStructures::Value& a, const DataStructures::Value& b) {
    if (a.undefined != b.undefined) return false;
    if (a.undefined) return true;
    const double x = a.toDouble();
    const double y = b.toDouble();
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    if (x == y) return true;
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

// Runs around each round of a differential check, given every term of the
// graph in node order (for checks of what the propagation did).
using RoundHook = std::function<void(const std::vector<Vekton_Impl::Term*>&)>;

// Builds one random graph of the family from seed, then repeatedly changes
// leaves, propagates, and compares every term with a fresh copy built from
// scratch. Every failure names the family and the seed. `beforeChanges`
// runs before the leaves of a round change, `afterPropagation` after the
// round's propagation.
inline void checkIncrementalAgainstScratch(const TermFamily& family, unsigned seed,
                                           const GraphShape& shape = GraphShape(),
                                           const RoundHook& beforeChanges = nullptr,
                                           const RoundHook& afterPropagation = nullptr) {
    SCOPED_TRACE("family " + family.name + ", seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    RandomGraph graph(family, shape, rng);
    Vekton_Impl::Env env(false);
    std::vector<Vekton_Impl::Term*> terms = graph.build(env);
    env.allocateChangeStacks();
    for (int round = 0; round < shape.rounds; ++round) {
        if (beforeChanges) beforeChanges(terms);
        graph.changeLeaves(terms, shape.maxChangesPerRound);
        env.propagate();
        if (afterPropagation) afterPropagation(terms);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(env.waiting.size(), 0) << "round " << round;
        Vekton_Impl::Env fresh(false);
        std::vector<Vekton_Impl::Term*> scratch = graph.build(fresh);
        for (size_t i = 0; i < terms.size(); ++i) {
            if (sameValue(terms[i]->current, scratch[i]->current)) continue;
            std::ostringstream s;
            s << "family " << family.name << ", seed " << seed << ", round " << round << ": "
              << graph.describe(static_cast<int>(i)) << " holds " << terms[i]->current
              << " incrementally but " << scratch[i]->current << " from scratch";
            FAIL() << s.str();
        }
    }
}

}  // namespace testsupport

// Random graphs of collections over mutable leaves. Each round changes some
// leaves and switches random inputs on and off, some directly and some from
// a switching node evaluated during the propagation (as a condition would,
// before the deeper inputs it switches have been re-evaluated). After every
// propagation each collection must equal a from-scratch evaluation of a
// fresh copy with the same leaf values and active inputs.
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/and_or_term.h"
#include "core/function.h"
#include "core/min_term.h"
#include "core/mutable_data.h"
#include "core/prod.h"
#include "core/sum.h"
#include "engine/env.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::Collection;
using Vekton_Impl::Term;

enum Kind { sumKind, prodKind, andKind, orKind, minKind, kindCount };
const char* const kindNames[] = {"Sum", "Prod", "AndTerm", "OrTerm", "MinTerm"};

// A switch of one input of one collection.
struct Switch {
    int node;
    int input;
    bool on;
};

// Runs its scripted switches whenever its control input changes; it lies
// below every collection, as a condition does below its dependents.
class Switcher : public Vekton_Impl::Function {
public:
    Switcher(Vekton_Impl::Env* env, Term* control) : Function(env, {control}) {}
    Value evaluate(bool) override {
        for (const Switch& s : script) {
            if (s.on) targets[s.node]->activate(s.input);
            else targets[s.node]->deactivate(s.input);
        }
        script.clear();
        changedInputs.clear();
        return Value();
    }
    Value evaluateFull() override { return evaluate(true); }

    std::vector<Switch> script;
    std::vector<Collection*> targets;  // by node; null for leaves
};

struct Node {
    int kind = -1;  // -1: a leaf
    std::vector<int> inputs;
};

class RandomCollections {
public:
    explicit RandomCollections(unsigned seed) : rng(seed) {
        const int leafCount = 6;
        for (int k = 0; k < leafCount; ++k) {
            nodes.push_back(Node());
            values.push_back(randomValue());
        }
        for (int k = 0; k < 14; ++k) {
            Node n;
            n.kind = draw(kindCount);
            const int size = static_cast<int>(nodes.size());
            // At least one input: a collection without inputs stays on layer
            // -1, and its consumers would read it through a layer copy.
            const int count = 1 + draw(6);
            for (int j = 0; j < count; ++j) {
                // Products read only leaves and non-products, which keeps
                // them far from the 64-bit range. Sums and products read no
                // minimum: the 1e20 of a minimum over nothing would absorb
                // the small terms of a double sum, differently in a running
                // sum than in a sum from scratch.
                int input = draw(2) == 0 ? size - 1 - draw(std::min(size, 4)) : draw(size);
                const bool arithmetic = n.kind == sumKind || n.kind == prodKind;
                if ((n.kind == prodKind && nodes[input].kind == prodKind) ||
                    (arithmetic && nodes[input].kind == minKind))
                    input = draw(leafCount);
                n.inputs.push_back(input);
            }
            on.push_back(std::vector<bool>(count, true));
            nodes.push_back(n);
        }
    }

    // Builds the graph over leaves holding the current values.
    std::vector<Term*> build(Vekton_Impl::Env& env, Switcher* switcher) const {
        std::vector<Term*> terms;
        for (size_t k = 0; k < nodes.size(); ++k) {
            const Node& n = nodes[k];
            if (n.kind < 0) {
                terms.push_back(new Vekton_Impl::MutableData(&env, 0, 0, values[k]));
                continue;
            }
            std::vector<Term*> in;
            for (int j : n.inputs) in.push_back(terms[j]);
            Collection* c = make(env, n.kind, in);
            if (switcher != nullptr) c->updateDepth({switcher});
            terms.push_back(c);
        }
        return terms;
    }

    // A fresh copy with the current leaf values and active inputs,
    // evaluated from scratch in construction order.
    std::vector<Term*> scratch(Vekton_Impl::Env& env) const {
        std::vector<Term*> terms = build(env, nullptr);
        for (size_t k = 0; k < nodes.size(); ++k) {
            if (nodes[k].kind < 0) continue;
            auto* c = static_cast<Collection*>(terms[k]);
            for (size_t j = 0; j < nodes[k].inputs.size(); ++j) {
                if (!on[k - leafCount()][j]) c->deactivate(static_cast<int>(j));
            }
            c->evaluate(true);
        }
        return terms;
    }

    // Changes distinct leaves (each at most once, so that every changed
    // leaf's previous value is the one its consumers last saw).
    void changeLeaves(const std::vector<Term*>& terms) {
        std::vector<int> order(leafCount());
        for (int k = 0; k < leafCount(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        const int changes = draw(4);
        for (int c = 0; c < changes; ++c) {
            values[order[c]] = randomValue();
            static_cast<Vekton_Impl::MutableData*>(terms[order[c]])->setValue(values[order[c]]);
        }
    }

    // Random switches of collection inputs; the model of the active sets follows.
    std::vector<Switch> randomSwitches() {
        std::vector<Switch> out;
        const int count = draw(5);
        for (int c = 0; c < count; ++c) {
            const int node = leafCount() + draw(static_cast<int>(nodes.size()) - leafCount());
            if (nodes[node].inputs.empty()) continue;
            const int input = draw(static_cast<int>(nodes[node].inputs.size()));
            const bool state = draw(2) == 0;
            on[node - leafCount()][input] = state;
            out.push_back({node, input, state});
        }
        return out;
    }

    std::string describe(int k) const {
        std::ostringstream s;
        s << kindNames[nodes[k].kind] << " node " << k << " over";
        for (size_t j = 0; j < nodes[k].inputs.size(); ++j) {
            s << ' ' << nodes[k].inputs[j] << (on[k - leafCount()][j] ? "" : "(off)");
        }
        return s.str();
    }

    int draw(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::vector<Node> nodes;

private:
    int leafCount() const { return static_cast<int>(values.size()); }

    static Collection* make(Vekton_Impl::Env& env, int kind, const std::vector<Term*>& in) {
        switch (kind) {
        case sumKind: return new Vekton_Impl::Sum(&env, in);
        case prodKind: return new Vekton_Impl::Prod(&env, in);
        case andKind: return new Vekton_Impl::AndTerm(&env, in);
        case orKind: return new Vekton_Impl::OrTerm(&env, in);
        default: return new Vekton_Impl::MinTerm(&env, in);
        }
    }

    // Values on a grid of halves, so that no two differ by less than the
    // comparison margin; bools, integers and doubles mixed, zeros frequent.
    Value randomValue() {
        switch (draw(3)) {
        case 0: return Value(draw(2) == 1);
        case 1: return Value(static_cast<long long>(draw(5) - 2), 0);
        default: return Value((draw(7) - 3) * 0.5, 0);
        }
    }

    std::mt19937 rng;
    std::vector<Value> values;          // current leaf values
    std::vector<std::vector<bool>> on;  // per collection node: active inputs
};

bool sameNumber(const Value& a, const Value& b) {
    const double x = a.toDouble();
    const double y = b.toDouble();
    return a.undefined == b.undefined && std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

class CollectionRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(CollectionRandom, IncrementalEqualsFromScratch) {
    const unsigned seed = GetParam();
    RandomCollections graph(seed);
    Vekton_Impl::Env env(false);
    auto* control = new Vekton_Impl::MutableData(&env, 0, 0, Value(0LL, 0));
    auto* switcher = new Switcher(&env, control);
    std::vector<Term*> terms = graph.build(env, switcher);
    for (Term* t : terms) switcher->targets.push_back(dynamic_cast<Collection*>(t));
    env.allocateChangeStacks();
    for (int round = 0; round < 60; ++round) {
        for (const Switch& s : graph.randomSwitches()) {
            if (s.on) switcher->targets[s.node]->activate(s.input);
            else switcher->targets[s.node]->deactivate(s.input);
        }
        switcher->script = graph.randomSwitches();
        control->setValue(Value(static_cast<long long>(round + 1), 0));
        graph.changeLeaves(terms);
        env.propagate();
        Vekton_Impl::Env fresh(false);
        std::vector<Term*> expected = graph.scratch(fresh);
        for (size_t k = 0; k < terms.size(); ++k) {
            if (graph.nodes[k].kind < 0 || sameNumber(terms[k]->current, expected[k]->current)) continue;
            FAIL() << "seed " << seed << ", round " << round << ": " << graph.describe(static_cast<int>(k))
                   << " holds " << terms[k]->current << " incrementally but " << expected[k]->current
                   << " from scratch";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CollectionRandom, ::testing::Range(1u, 41u));

}  // namespace

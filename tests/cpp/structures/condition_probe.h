#pragma once

// A dependent that records what a condition tells it, and a driver that
// changes leaves and propagates, for the tests of the conditions.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/composite_term.h"
#include "core/mutable_data.h"
#include "engine/env.h"

namespace condition_test {

using DataStructures::Value;

// One call a condition made: the input position and whether it activated.
struct Call {
    int position;
    bool on;
    bool operator==(const Call& o) const { return position == o.position && on == o.on; }
};

// A dependent without inputs that keeps the state of each of its positions
// and a log of the calls; placed one level below `above` on `layer`.
class Probe : public Vekton_Impl::DynamicCompositeTerm {
public:
    Probe(Vekton_Impl::Env* env, const Vekton_Impl::GraphNode& above, int layer)
        : DynamicCompositeTerm(env, {}, Value(0LL, 0), true) {
        setDepth(above.depth + 1);
        setLayer(layer);
    }
    void activate(int position) override { record(position, true); }
    void deactivate(int position) override { record(position, false); }
    Value evaluate(bool) override {
        ++evaluations;
        changedInputs.clear();
        return current;
    }
    Value evaluateFull() override { return evaluate(true); }

    // Gives position p its state from a registration answer.
    void start(int p, bool on) {
        if (static_cast<int>(state.size()) <= p) state.resize(p + 1, false);
        state[p] = on;
    }

    std::vector<bool> state;  // on/off of each position
    std::vector<Call> log;    // every call, in order
    int evaluations = 0;

private:
    void record(int p, bool on) {
        start(p, on);
        log.push_back({p, on});
    }
};

// Sets each leaf to its value, then propagates once.
inline void move(Vekton_Impl::Env& env, const std::vector<std::pair<Vekton_Impl::MutableData*, Value>>& changes) {
    for (const auto& c : changes) c.first->setValue(c.second);
    env.propagate();
}

// Checks the messages queued for `probe` against the expected (input, activate)
// pairs, and that the deactivations wrote their one trace line for layer 1.
inline void expectQueuedMessages(const std::vector<Vekton_Impl::LayerMessage>& queued, const Probe* probe,
                                 const std::vector<std::pair<int, bool>>& expected, const std::string& trace) {
    ASSERT_EQ(queued.size(), expected.size());
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].dependent, probe);
        EXPECT_EQ(queued[i].input, expected[i].first) << i;
        EXPECT_EQ(queued[i].activate, expected[i].second) << i;
    }
    std::ostringstream line;
    line << "deactivate message to term " << static_cast<const void*>(probe) << " on layer 1\n";
    EXPECT_EQ(trace, line.str());
}

}  // namespace condition_test

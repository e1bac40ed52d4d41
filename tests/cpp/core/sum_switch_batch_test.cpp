// A sum switches a batch of its inputs (switchEachWith) exactly as it
// switches them one after another (switchWith): the same inputs switch, the
// pending delta takes their values in the same order, and the active set
// keeps the order the single switches leave. Leaves of far apart magnitudes
// make the order of additions show in the bits. Batches go on and off at
// random, inputs repeated and some already in the state asked; now and then
// enough changes are reported that the update recomputes in full, in input
// order, which must equal a sum from scratch over a model of the active set.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ZORBELIB/index_set.h"
#include "core/mutable_data.h"
#include "core/sum.h"
#include "engine/env.h"
#include "support/value_expect.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::InputSwitch;
using Vekton_Impl::Term;

using test_support::sameBits;

TEST(SumSwitchBatch, ABatchSwitchesAsTheSwitchesOneAfterAnotherDo) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto draw = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Vekton_Impl::Env env(false);
        const int n = 3 + draw(40);
        std::vector<Term*> leaves;
        std::vector<bool> registers;
        for (int i = 0; i < n; ++i) {
            const double magnitude = std::pow(10.0, draw(16) - 6) * (draw(2) == 0 ? -1 : 1);
            const Value v = draw(6) == 0 ? Value(static_cast<long long>(draw(1000)), 0)
                                         : Value(magnitude * (1 + draw(1 << 20) / 1048576.0), 0);
            leaves.push_back(new Vekton_Impl::MutableData(&env, 0, 0, v));
            // A registration is kept by the switches or held by their caller, the same for each input.
            registers.push_back(draw(2) == 0);
        }
        auto* batched = new Vekton_Impl::Sum(&env, leaves);
        auto* single = new Vekton_Impl::Sum(&env, leaves);
        Corrobane::IndexSet active(n, true);
        std::vector<InputSwitch> batch;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const bool on = draw(2) == 0;
            batch.clear();
            for (int c = 1 + draw(12); c > 0; --c) {
                const int i = draw(n);
                batch.push_back(InputSwitch{i, registers[static_cast<std::size_t>(i)], false, &leaves[static_cast<std::size_t>(i)]->current});
            }
            batched->switchEachWith(batch.data(), static_cast<int>(batch.size()), on);
            for (const InputSwitch& s : batch) {
                const bool switched = single->switchWith(s.position, on, *s.seen, s.registers);
                ASSERT_EQ(s.switched, switched) << "input " << s.position;
                ASSERT_EQ(on ? active.insert(s.position) : active.erase(s.position), switched);
            }
            // Reported changes (of nothing): past a third of the inputs the update recomputes in full.
            const int reports = draw(3) == 0 ? n / 3 + 1 + draw(n) : draw(2);
            for (int c = 0; c < reports; ++c) {
                const int i = active.count > 0 ? active.items()[draw(active.count)] : draw(n);
                batched->noteInputChanged(i);
                single->noteInputChanged(i);
            }
            batched->evaluate(false);
            single->evaluate(false);
            ASSERT_TRUE(sameBits(batched->current, single->current))
                    << batched->current << " after the batch, " << single->current << " switched one by one";
            if (reports <= n / 3) continue;
            Value fromScratch(0LL, 0);
            for (int i = 0; i < n; ++i)
                if (active.contains(i)) fromScratch += leaves[static_cast<std::size_t>(i)]->current;
            ASSERT_TRUE(sameBits(batched->current, fromScratch))
                    << batched->current << " recomputed, " << fromScratch << " over the model's active inputs in input order";
        }
    }
}

}  // namespace

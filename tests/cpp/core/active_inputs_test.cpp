// The active positions of a conditioned sum, a bit each: random switches
// against a model of flags, over sizes at and around the word's 64 bits,
// and the values of the active positions taken, fetched ahead, in
// increasing position, each once, however many there are against the
// distance fetched ahead.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/active_inputs.h"

namespace {

using Vekton_Impl::ActiveInputs;

TEST(ActiveInputs, SwitchesAndVisitsAsAModelOfFlags) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto draw = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int sizes[] = {1, 2, 17, 63, 64, 65, 128, 130, 300};
        const int n = sizes[draw(9)];
        const bool full = draw(2) == 0;
        ActiveInputs active(n, full);
        std::vector<bool> model(static_cast<std::size_t>(n), full);
        std::vector<int> values(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = 1000 + i;
        for (int round = 0; round < 60; ++round) {
            for (int c = draw(2 * n); c > 0; --c) {
                const int i = draw(n);
                const bool on = draw(2) == 0;
                const bool was = model[static_cast<std::size_t>(i)];
                ASSERT_EQ(on ? active.insert(i) : active.erase(i), on != was) << "position " << i;
                model[static_cast<std::size_t>(i)] = on;
            }
            std::vector<int> expected;
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(active.contains(i), model[static_cast<std::size_t>(i)]) << "position " << i;
                if (model[static_cast<std::size_t>(i)]) expected.push_back(1000 + i);
            }
            ASSERT_EQ(active.size(), static_cast<int>(expected.size()));
            std::vector<int> visited;
            active.each([&](int i) { visited.push_back(1000 + i); });
            ASSERT_EQ(visited, expected);
            std::vector<int> taken;
            Vekton_Impl::takeFetchedAhead([&](auto visit) { active.each(visit); },
                                          [&](int i) { return &values[static_cast<std::size_t>(i)]; },
                                          [&](int v) { taken.push_back(v); });
            ASSERT_EQ(taken, expected);
        }
    }
}

}  // namespace

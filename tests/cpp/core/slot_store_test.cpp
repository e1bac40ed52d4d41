// The held-back moves of a column of scenario slots, kept sparsely, answer
// per slot as a term holding its own move back would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/slot_store.h"
#include "core/term.h"

namespace {

using DataStructures::PackedValue;
using DataStructures::Value;
using Vekton_Impl::SlotStore;
using Vekton_Impl::Term;

// One slot as a term keeps it: its value, previous value and held-back move.
struct LoneSlot {
    Value current{0.0, 0};
    Value previous{0.0, 0};
    bool untold = false;
    PackedValue told;
};

// Changes over random slots of stores of several widths (one word of slots
// and more), each moving by less or more than the tolerance, in ascending
// and in random slot order, now and then with every move told: each slot's
// told, held-back and seen values are those of a lone slot settled alike.
TEST(SlotStore, HeldBackMovesAnswerAsLoneSlotsDo) {
    std::mt19937 random(55);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int slots : {1, 63, 64, 65, 300}) {
        SlotStore store(slots, Value(0.0, 0));
        std::vector<LoneSlot> lone(static_cast<std::size_t>(slots));
        for (int change = 0; change < 400; ++change) {
            const std::string trace = std::to_string(slots) + " slots, change " + std::to_string(change);
            if (below(40) == 0) {
                store.markTold();
                for (LoneSlot& s : lone) s.untold = false;
                continue;
            }
            store.beginChange();
            std::vector<int> moved;
            for (int j = 0; j < slots; ++j)
                if (below(3) == 0) moved.push_back(j);
            if (below(2) == 0) std::shuffle(moved.begin(), moved.end(), random);
            const bool holdsBack = below(8) != 0;
            for (int j : moved) {
                LoneSlot& s = lone[static_cast<std::size_t>(j)];
                const double step = below(4) == 0 ? 1e-6 : (below(2) == 0 ? 4e-9 : -4e-9);
                s.previous = s.current;
                s.current = Value(s.current.toDouble() + step, 0);
                Vekton_Impl::SlotCell& c = store.cell(j);
                c.previous = c.current;
                c.current = s.current;
                const bool tell = Term::settleMove(s.current, s.previous, s.untold, s.told, holdsBack);
                ASSERT_EQ(store.settle(j, holdsBack), tell) << trace << " slot " << j;
                ASSERT_EQ(store.toldIn(j), tell) << trace << " slot " << j;
            }
            int held = 0;
            for (int j = 0; j < slots; ++j) {
                const LoneSlot& s = lone[static_cast<std::size_t>(j)];
                held += s.untold ? 1 : 0;
                ASSERT_EQ(store.isUntold(j), s.untold) << trace << " slot " << j;
                const Value seen = s.untold ? Value(s.told) : s.current;
                ASSERT_EQ(store.seen(j).toDouble(), seen.toDouble()) << trace << " slot " << j;
                ASSERT_EQ(store.cell(j).previous.toDouble(), s.previous.toDouble()) << trace << " slot " << j;
            }
            ASSERT_EQ(store.untoldCount(), held) << trace;
        }
    }
}

}  // namespace

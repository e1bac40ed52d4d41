// Canvases, their element terms and assignments: after every propagation
// each result element stands for what a from-scratch recomputation of the
// chain of assignments gives, element terms and index terms read it, a
// landing on a held element is refused before anything changes, and moves
// take no memory.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "engine/env.h"
#include "structures/assignment.h"
#include "structures/canvas.h"
#include "support/allocation_count.h"

namespace {

using DataStructures::Value;
using Vekton_Impl::AssignmentObject;
using Vekton_Impl::CanvasWrapper;
using Vekton_Impl::Env;
using Vekton_Impl::MutableData;
using Vekton_Impl::NdArray;
using Vekton_Impl::TermWrapper;

constexpr int rows = 4;
constexpr int columns = 5;
constexpr int cells = rows * columns;
constexpr int assignments = 4;

// Two assignments in a chain over a 4 x 5 canvas of leaves, each with four
// (row, column) index leaves and four value leaves, and the terms that read
// the result: one element term per cell and one index term per assignment.
struct Chain {
    Env env{false};
    std::vector<TermWrapper*> cellHandles;
    std::vector<std::vector<MutableData*>> rowLeaves, columnLeaves, valueLeaves;  // per link
    std::vector<std::vector<TermWrapper*>> valueHandles;
    std::vector<CanvasWrapper*> canvases;  // the given canvas, then each link's result
    NdArray<TermWrapper*> reads;           // element terms of the last canvas
    std::vector<TermWrapper*> indexReads;  // the last canvas at each index of the second link

    TermWrapper* leaf(double v, MutableData** made = nullptr) {
        auto* h = new TermWrapper(&env);
        auto* m = new MutableData(&env, 0, 0, Value(v, 0));
        h->main = m;
        if (made != nullptr) *made = m;
        return h;
    }

    Chain() {
        for (int p = 0; p < cells; ++p) cellHandles.push_back(leaf(100.0 + p));
        NdArray<TermWrapper*> grid;
        grid.shape = {rows, columns};
        grid.strides = {columns, 1};
        grid.data = cellHandles;
        canvases.push_back(env.canvas(grid));
        for (int link = 0; link < 2; ++link) {
            rowLeaves.emplace_back();
            columnLeaves.emplace_back();
            valueLeaves.emplace_back();
            valueHandles.emplace_back();
            std::vector<std::vector<TermWrapper*>> tuples;
            for (int a = 0; a < assignments; ++a) {
                MutableData *r = nullptr, *c = nullptr, *v = nullptr;
                // Link 0 starts on the diagonal, link 1 on row 3.
                TermWrapper* rh = leaf(link == 0 ? a : 3, &r);
                TermWrapper* ch = leaf(a, &c);
                valueHandles[link].push_back(leaf(1000.0 * (link + 1) + a, &v));
                rowLeaves[link].push_back(r);
                columnLeaves[link].push_back(c);
                valueLeaves[link].push_back(v);
                tuples.push_back({rh, ch});
            }
            canvases.push_back(env.assignment(canvases.back(), tuples, valueHandles[link]));
        }
        reads = canvases.back()->unpack(2);
        for (int a = 0; a < assignments; ++a) {
            auto* r = new TermWrapper(&env);
            auto* c = new TermWrapper(&env);
            r->main = rowLeaves[1][a];
            c->main = columnLeaves[1][a];
            indexReads.push_back(env.index({r, c}, canvases.back()));
        }
        env.allocateChangeStacks();
    }

    // The flat cell an assignment of `link` names, or -1 outside the canvas.
    int position(int link, int a) const {
        const long p = std::lround(rowLeaves[link][a]->current.toDouble()) * columns +
                       std::lround(columnLeaves[link][a]->current.toDouble());
        return p >= 0 && p < cells ? static_cast<int>(p) : -1;
    }
    // True when no two assignments of one link name the same cell.
    bool distinct() const {
        for (int link = 0; link < 2; ++link)
            for (int a = 0; a < assignments; ++a)
                for (int b = a + 1; b < assignments; ++b)
                    if (position(link, a) >= 0 && position(link, a) == position(link, b)) return false;
        return true;
    }
    // What each cell of the last canvas stands for, recomputed from scratch.
    std::vector<TermWrapper*> expected() const {
        std::vector<TermWrapper*> handles = cellHandles;
        for (int link = 0; link < 2; ++link)
            for (int a = 0; a < assignments; ++a)
                if (position(link, a) >= 0) handles[position(link, a)] = valueHandles[link][a];
        return handles;
    }
    // Checks every result element, element term and index term.
    void check(const char* when) const {
        const std::vector<TermWrapper*> handles = expected();
        for (int p = 0; p < cells; ++p) {
            EXPECT_EQ(canvases.back()->elements->data[p]->target, handles[p]) << when << ": cell " << p;
            EXPECT_EQ(reads.data[p]->main->current.toDouble(), handles[p]->main->current.toDouble())
                << when << ": element term " << p;
        }
        for (int a = 0; a < assignments; ++a) {
            // An index term takes position 0 on an axis it leaves.
            const long r = std::lround(rowLeaves[1][a]->current.toDouble());
            const long c = std::lround(columnLeaves[1][a]->current.toDouble());
            const long p = (r >= 0 && r < rows ? r : 0) * columns + (c >= 0 && c < columns ? c : 0);
            const double read = handles[p]->main->current.toDouble();
            EXPECT_EQ(indexReads[a]->main->current.toDouble(), read) << when << ": index term " << a;
        }
    }
    // Moves assignment a of `link` to (row, column).
    void move(int link, int a, double row, double column) {
        rowLeaves[link][a]->setValue(Value(row, 0));
        columnLeaves[link][a]->setValue(Value(column, 0));
    }
    AssignmentObject* object(int link) const {
        int seen = 0;
        for (Vekton_Impl::Composite* c : env.composites)
            if (auto* a = dynamic_cast<AssignmentObject*>(c); a != nullptr && seen++ == link) return a;
        return nullptr;
    }
};

struct Step {
    const char* name;
    int link, a;
    double row, column;
};

// Each case moves from the starting positions; the result is compared with
// the recomputation.
TEST(Assignment, FollowsItsIndicesAndValues) {
    const std::vector<std::vector<Step>> cases = {
        {{"move within a row", 0, 0, 0, 4}},
        {{"flat position wraps into the next row", 0, 1, 0, 7}},
        {{"outside the canvas", 0, 2, 4, 0}},
        {{"negative row, flat position inside", 0, 3, -1, 9}},
        {{"halves round away from zero", 1, 0, 1.5, 0.5}},
        {{"swap, first", 0, 0, 1, 1}, {"swap, second", 0, 1, 0, 0}},
        {{"second link over a cell the first link moves", 0, 3, 3, 0}, {"and back", 1, 0, 0, 4}},
    };
    for (const auto& steps : cases) {
        Chain chain;
        chain.check("start");
        for (const Step& s : steps) chain.move(s.link, s.a, s.row, s.column);
        ASSERT_TRUE(chain.distinct()) << steps.front().name;
        chain.env.propagate();
        chain.check(steps.front().name);
    }
}

TEST(Assignment, RandomMovesMatchARecomputation) {
    Chain chain;
    unsigned state = 12345;
    auto next = [&state](int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    };
    for (int round = 0; round < 300; ++round) {
        const int moves = 1 + next(3);
        std::vector<double> before;
        for (int k = 0; k < moves; ++k) {
            const int link = next(2), a = next(assignments);
            chain.move(link, a, next(rows + 2) - 1, next(columns + 2) - 1 + (next(4) == 0 ? 0.5 : 0.0));
        }
        if (next(3) == 0) chain.valueLeaves[next(2)][next(assignments)]->setValue(Value(next(50) * 1.0, 0));
        if (!chain.distinct()) {
            // Undo by moving every link back to its start, which is distinct.
            for (int link = 0; link < 2; ++link)
                for (int a = 0; a < assignments; ++a) chain.move(link, a, link == 0 ? a : 3, a);
        }
        chain.env.propagate();
        chain.check("random round");
    }
}

// Two assignments on one cell after a move are refused before any counter,
// registration or result element changes.
TEST(Assignment, LandingOnAHeldElementIsRefusedBeforeAnythingChanges) {
    Chain chain;
    AssignmentObject* first = chain.object(0);
    ASSERT_NE(first, nullptr);
    const std::vector<int> holdCount = first->holdCount;
    const std::vector<int> heldElement = first->heldElement;
    std::vector<TermWrapper*> targets;
    for (auto* r : first->output.data) targets.push_back(r->target);
    chain.move(0, 0, 1, 1);  // onto assignment 1's cell
    try {
        chain.env.propagate();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), Vekton_Impl::assignmentParallelText);
    }
    EXPECT_EQ(first->holdCount, holdCount);
    EXPECT_EQ(first->heldElement, heldElement);
    for (int p = 0; p < cells; ++p) EXPECT_EQ(first->output.data[p]->target, targets[p]);
}

// Moving indices and values takes no memory once every dependents list has
// held the terms that may join it.
TEST(Assignment, MovesTakeNoMemory) {
    Chain chain;
    auto round = [&](int r) {
        // Link 1 walks along row 3 in a cycle, so its positions stay distinct;
        // link 0 moves one assignment between its diagonal cell and row 0.
        for (int a = 0; a < assignments; ++a) chain.move(1, a, 3, (a + r) % columns);
        chain.move(0, r % assignments, r % 2 == 0 ? 0 : r % assignments, r % assignments);
        if (!chain.distinct()) chain.move(0, r % assignments, r % assignments, r % assignments);
        chain.valueLeaves[r % 2][r % assignments]->setValue(Value(r * 1.0, 0));
        chain.env.propagate();
    };
    for (int r = 0; r < 200; ++r) round(r);
    const long before = test_support::allocationCount;
    for (int r = 200; r < 600; ++r) round(r);
    EXPECT_EQ(test_support::allocationCount, before);
    chain.check("after the rounds");
}

}  // namespace

#include "core/slot_store.h"

#include <algorithm>

#include "engine/env.h"

namespace Vekton_Impl {

namespace {

// The term standing for one slot of a column: a leaf the column keeps equal
// to its slot (value, previous value and held-back move) and whose consumers
// it tells when the slot's move is told.
class SlotView : public BaseTerm {
public:
    // In env at `depth`, holding the slot's value.
    SlotView(Env* e, int atDepth, const SlotCell& cell) : BaseTerm(cell.current) {
        previous = cell.previous;
        setEnv(e);
        depth = std::max(depth, atDepth);
    }
    // Attaches and appends to the environment's data terms, which own it.
    void setEnv(Env* e) override {
        env = e;
        env->addDataTerm(this);
    }
};

}  // namespace

SlotStore::SlotStore(int slots, const DataStructures::Value& initial)
    : cells(static_cast<std::size_t>(slots), SlotCell{initial, initial}),
      toldBits((static_cast<std::size_t>(slots) + 63) / 64, 0) {}

SlotStore::~SlotStore() = default;

int* SlotStore::listToldSlots(int* at, int offset) const {
    for (std::size_t w = 0; w < toldBits.size(); ++w) {
        for (std::uint64_t bits = toldBits[w]; bits != 0; bits &= bits - 1)
            *at++ = offset + static_cast<int>(w * 64) + __builtin_ctzll(bits);
    }
    return at;
}

void SlotStore::beginChange() {
    if (toldCount == 0) return;
    std::fill(toldBits.begin(), toldBits.end(), 0);
    toldCount = 0;
}

bool SlotStore::settleSlowly(int j, bool holdsBack) {
    if (untold.empty()) {
        SlotCell& c = cell(j);
        bool held = false;
        DataStructures::PackedValue base;
        if (!Term::settleMove(c.current, c.previous, held, base, holdsBack)) {
            if (held) {
                // The first move a slot holds back: the room for every slot's.
                told.resize(cells.size());
                untold.assign(cells.size(), false);
                told[static_cast<std::size_t>(j)] = base;
                untold[static_cast<std::size_t>(j)] = true;
            }
            return false;
        }
        return true;
    }
    bool held = untold[static_cast<std::size_t>(j)];
    const bool tell = Term::settleMove(cell(j).current, cell(j).previous, held, told[static_cast<std::size_t>(j)],
                                       holdsBack);
    untold[static_cast<std::size_t>(j)] = held;
    return tell;
}

void SlotStore::markTold() {
    std::fill(untold.begin(), untold.end(), false);
    for (Term* v : views)
        if (v != nullptr) v->markTold();
}

void SlotStore::copyToViews() {
    for (std::size_t j = 0; j < views.size(); ++j)
        if (views[j] != nullptr) tellView(static_cast<int>(j), false);
}

Term* SlotStore::view(int j, Env* env, int depth) {
    if (views.empty()) views.assign(cells.size(), nullptr);
    Term*& v = views[static_cast<std::size_t>(j)];
    if (v == nullptr) {
        v = new SlotView(env, depth, cell(j));
        if (isUntold(j)) {
            v->untold = true;
            v->told = DataStructures::Value(told[static_cast<std::size_t>(j)]);
        }
        env->recordUndo([this, j] { forgetView(j); });
    }
    return v;
}

void SlotStore::tellView(int j, bool tell) {
    Term& v = *views[static_cast<std::size_t>(j)];
    const SlotCell& c = cell(j);
    v.current = c.current;
    v.previous = c.previous;
    v.untold = isUntold(j);
    if (v.untold) v.told = DataStructures::Value(told[static_cast<std::size_t>(j)]);
    if (tell) v.dependents.notifyAll(v.env);
}

}  // namespace Vekton_Impl

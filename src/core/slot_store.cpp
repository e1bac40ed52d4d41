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
    SlotCell& c = cell(j);
    const bool was = isUntold(j);
    bool untold = was;
    DataStructures::PackedValue seen;
    if (was) seen = toldIn(heldEntry(j));
    const bool tell = Term::settleMove(c.current, c.previous, untold, seen, holdsBack);
    if (untold && !was) hold(j, seen);
    else if (!untold && was) release(j);
    return tell;
}

std::size_t SlotStore::heldEntry(int j) const {
    const std::size_t word = static_cast<std::size_t>(j) >> 6;
    std::size_t entry = 0;
    for (std::size_t w = 0; w < word; ++w) entry += static_cast<std::size_t>(__builtin_popcountll(entryBits[w]));
    const std::uint64_t below = (std::uint64_t{1} << (j & 63)) - 1;
    return entry + static_cast<std::size_t>(__builtin_popcountll(entryBits[word] & below));
}

void SlotStore::hold(int j, const DataStructures::Value& seen) {
    if (untoldBits.empty()) {
        untoldBits.assign(toldBits.size(), 0);
        entryBits.assign(toldBits.size(), 0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (j & 63);
    untoldBits[static_cast<std::size_t>(j) >> 6] |= bit;
    ++held;
    // Slots are mostly held in ascending order: the entry goes last, or where the slot's was.
    const std::size_t e = heldEntry(j);
    if (hasEntry(j)) {
        heldTold[e] = seen;
        return;
    }
    if (heldTold.size() == heldTold.capacity()) {
        // Room for half as many again, never beyond one entry per slot.
        heldTold.reserve(std::min(cells.size(), heldTold.size() + heldTold.size() / 2 + 4));
    }
    heldTold.insert(heldTold.begin() + static_cast<std::ptrdiff_t>(e), seen);
    entryBits[static_cast<std::size_t>(j) >> 6] |= bit;
}

void SlotStore::release(int j) {
    untoldBits[static_cast<std::size_t>(j) >> 6] &= ~(std::uint64_t{1} << (j & 63));
    if (--held == 0) releaseAll();
}

void SlotStore::releaseAll() {
    std::vector<std::uint64_t>().swap(untoldBits);
    std::vector<std::uint64_t>().swap(entryBits);
    std::vector<DataStructures::Value>().swap(heldTold);
    held = 0;
}

void SlotStore::markTold() {
    releaseAll();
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
            v->told = toldIn(heldEntry(j));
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
    if (v.untold) v.told = toldIn(heldEntry(j));
    if (tell) v.dependents.notifyAll(v.env);
}

}  // namespace Vekton_Impl

// The rows a block's conditions switch: planned once a plan, and switched
// from the columns as each replayed future's conditions hand them on.
#include "engine/row_switches.h"

#include <algorithm>

#include "core/composite.h"
#include "core/composite_term.h"
#include "engine/env.h"
#include "engine/future_columns.h"
#include "structures/condition_rows.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Where a member's value lies in its column as the replayed future holds it
// now: in this future once popped (a datum's always: the data are loaded
// first), else in the one before.
struct HeldPlaces {
    const unsigned* popped;  // by member past the data: the replayed future that popped it last
    unsigned replay;         // the replayed future
    long k;                  // its place in the block
    int data;                // the data, members 0 .. data - 1

    long of(int member) const { return member < data || popped[member] == replay ? k : k - 1; }
};

}  // namespace

void RowSwitches::clear(std::size_t members) {
    rows.clear();
    sources.clear();
    firstRow.assign(members, -1);
    rowCount.assign(members, 0);
    oneMember.assign(members, 0);
    wordsAt.assign(members, -1);
    wordCount.assign(members, 0);
    heldSteps.assign(members, unevenlyHeld);
    words.clear();
    masks.clear();
    placed.clear();
    mostRows = 0;
    mostWords = 0;
}

void RowSwitches::begin(int m) { firstRow[static_cast<std::size_t>(m)] = static_cast<int>(rows.size()); }

void RowSwitches::add(const Row& row, const Value* at) {
    rows.push_back(row);
    sources.push_back(at);
}

void RowSwitches::end(int m) {
    const auto i = static_cast<std::size_t>(m);
    const auto first = static_cast<std::size_t>(firstRow[i]);
    rowCount[i] = static_cast<int>(rows.size() - first);
    bool one = true;
    for (std::size_t r = first; r < rows.size() && one; ++r) one = rows[r].member >= 0 && rows[r].member == rows[first].member;
    oneMember[i] = one ? 1 : 0;
    mostRows = std::max(mostRows, rowCount[i]);
    placed.resize(rows.size(), Placed{nullptr, -1, -1});
    // The inputs as bits where each row switches an input of its own, held by the block.
    byPosition.clear();
    for (std::size_t r = first; r < rows.size() && one; ++r) {
        one = rows[r].position >= 0 && rows[r].held >= 0;
        byPosition.push_back(static_cast<int>(r));
    }
    const auto positionOf = [this](int r) { return rows[static_cast<std::size_t>(r)].position; };
    std::sort(byPosition.begin(), byPosition.end(), [&](int a, int b) { return positionOf(a) < positionOf(b); });
    for (std::size_t p = 1; p < byPosition.size() && one; ++p) one = positionOf(byPosition[p]) != positionOf(byPosition[p - 1]);
    if (!one || byPosition.empty()) return;
    wordsAt[i] = static_cast<int>(words.size());
    for (std::size_t p = 0; p < byPosition.size(); ++p) {
        const auto r = static_cast<std::size_t>(byPosition[p]);
        const int position = rows[r].position;
        if (static_cast<std::size_t>(wordsAt[i]) == words.size() || words.back() != position / 64) {
            words.push_back(position / 64);
            masks.push_back(0);
        }
        masks.back() |= std::uint64_t{1} << (position % 64);
        placed[first + p] = Placed{sources[r], rows[r].held, rows[r].from};
    }
    wordCount[i] = static_cast<int>(words.size()) - wordsAt[i];
    mostWords = std::max(mostWords, wordCount[i]);
    // Registrations evenly spaced by position are written without reading them.
    const Placed* table = &placed[first];
    const int count = rowCount[i];
    const int step = count > 1 ? table[1].held - table[0].held : 0;
    bool even = true;
    for (int p = 1; p < count && even; ++p) even = table[p].held - table[p - 1].held == step;
    if (even) heldSteps[i] = step;
}

void FutureColumns::planRowSwitches() {
    rowSwitches.clear(members.size());
    for (int m : switchedOrder) {
        const ConditionRows* rows = members[static_cast<std::size_t>(m)].composite->switchedRows();
        if (rows == nullptr) continue;
        rowSwitches.begin(m);
        for (int r = 0; r < rows->size(); ++r) {
            const int position = rows->position(r);
            const int d = memberOf(rows->dependent(r));
            const Value* at = nullptr;
            const bool fromColumns = d >= 0 && position >= 0 && members[static_cast<std::size_t>(d)].fromColumns;
            const RowSwitches::Row row = fromColumns ? rowSwitch(d, position, at) : RowSwitches::Row{-1, position, -1, -1};
            rowSwitches.add(row, at);
        }
        rowSwitches.end(m);
    }
    const auto widest = static_cast<std::size_t>(rowSwitches.widest());
    if (inputSwitches.size() < widest) inputSwitches.resize(widest);
    if (switchedHeld.size() < widest) switchedHeld.resize(widest);
    switchedWords.resize(static_cast<std::size_t>(rowSwitches.widestWords()));
    switchedSeen.resize(widest);
}

RowSwitches::Row FutureColumns::rowSwitch(int m, int position, const Value*& at) const {
    const auto source = static_cast<std::size_t>(members[static_cast<std::size_t>(m)].sourcesAt + position);
    at = sources[source].at;
    return RowSwitches::Row{m, position, heldLinkAt[source], sourceMembers[source]};
}

int FutureColumns::beforeSwitches(const ConditionRows& rows, const int* list, int count, bool on) {
    // The rows of the member evaluated now, as the plan listed them.
    const RowSwitches::Table listed = &rows == switchingRows ? switchingTable : RowSwitches::Table{};
    int c = 0;
    while (c < count) {
        const int row = list[c];
        if (row < listed.size) {
            if (listed.rows[row].member < 0) return c;
            // Every row of the condition at once, each listed once.
            if (c == 0 && count == listed.size && rows.size() == listed.size && switchWholeTable(listed, on))
                return count;
            c += switchFromColumns(listed, list + c, count - c, on);
            continue;
        }
        DynamicCompositeTerm* dependent = rows.dependent(row);
        const int position = rows.position(row);
        const auto id = static_cast<std::size_t>(dependent->id);
        const int m = dependent->env == env && id < memberOfComposite.size() ? memberOfComposite[id] : -1;
        if (m < 0 || position < 0 || !members[static_cast<std::size_t>(m)].fromColumns) return c;
        RowSwitches::Table one;
        const Value* at = nullptr;
        const RowSwitches::Row s = rowSwitch(m, position, at);
        one.rows = &s;
        one.at = &at;
        one.size = 1;
        one.oneMember = true;
        const int first = 0;
        c += switchFromColumns(one, &first, 1, on);
    }
    return count;
}

bool FutureColumns::switchWholeTable(const RowSwitches::Table& table, bool on) {
    const InputWords& inputs = table.inputs;
    if (inputs.count == 0) return false;
    const int member = table.rows[0].member;
    auto* dependent = static_cast<DynamicCompositeTerm*>(members[static_cast<std::size_t>(member)].composite);
    const RowSwitches::Placed* placed = table.byPosition;
    // The inputs' values as the replayed future holds them now, by
    // position, where the switches may wait for them (see switchFromColumns).
    const Value** seen = nullptr;
    if (dependent->readsSwitchedValues()) {
        seen = switchedSeen.data();
        const HeldPlaces places{poppedIn.data(), replayedFutures, replayedFuture, dataCount};
        for (int p = 0; p < table.size; ++p) {
            const int from = placed[p].from;
            seen[p] = from < 0 ? placed[p].at : placed[p].at + places.of(from);
        }
    }
    std::uint64_t* changed = switchedWords.data();
    if (!dependent->switchWordsWith(inputs, on, seen, changed)) return false;
    // The registrations of the inputs that switched note it, by position:
    // most often every input switched, and each registration is written
    // without a test.
    unsigned char* states = heldStates.data();
    const unsigned char state = heldStateAfter(on);
    std::uint64_t any = 0;
    bool every = true;
    for (int w = 0; w < inputs.count; ++w) {
        any |= changed[w];
        every = every && changed[w] == inputs.masks[w];
    }
    if (every && table.heldEvenly) {
        // The bounds in locals: the stores of bytes may alias the table.
        unsigned char* held = states + placed->held;
        const long step = table.heldStep;
        const long count = table.size;
        for (long p = 0; p < count; ++p) held[p * step] = state;
    } else if (every) {
        const RowSwitches::Placed* const end = placed + table.size;
        for (const RowSwitches::Placed* p = placed; p != end; ++p) states[p->held] = state;
    } else {
        for (int w = 0; w < inputs.count; ++w) {
            const std::uint64_t turned = changed[w];
            for (std::uint64_t bits = inputs.masks[w]; bits != 0; bits &= bits - 1, ++placed)
                if ((turned & bits & (~bits + 1)) != 0) states[placed->held] = state;
        }
    }
    endRowSwitches(*dependent, member, any != 0);
    return true;
}

int FutureColumns::switchFromColumns(const RowSwitches::Table& table, const int* list, int count, bool on) {
    if (inputSwitches.size() < static_cast<std::size_t>(count)) {
        inputSwitches.resize(static_cast<std::size_t>(count));
        switchedHeld.resize(static_cast<std::size_t>(count));
    }
    const RowSwitches::Row* rows = table.rows;
    const int member = rows[list[0]].member;
    auto* dependent = static_cast<DynamicCompositeTerm*>(members[static_cast<std::size_t>(member)].composite);
    // The rows that follow with the first one's member, as far as the table lists them.
    int taken = 0;
    if (table.oneMember) {
        while (taken < count && list[taken] < table.size) ++taken;
    } else {
        while (taken < count && list[taken] < table.size && rows[list[taken]].member == member) ++taken;
    }
    InputSwitch* batch = inputSwitches.data();
    int* held = switchedHeld.data();
    // The places of the values stay put through the future replayed.
    if (dependent->readsSwitchedValues()) {
        // The input's value as the replayed future holds it now: a member's
        // by its column, another's kept.
        const HeldPlaces places{poppedIn.data(), replayedFutures, replayedFuture, dataCount};
        for (int c = 0; c < taken; ++c) {
            const RowSwitches::Row& s = rows[list[c]];
            const Value* seen = table.at[list[c]];
            if (s.from >= 0) seen += places.of(s.from);
            batch[c] = InputSwitch{s.position, s.held < 0, false, seen};
            held[c] = s.held;
        }
    } else {
        for (int c = 0; c < taken; ++c) {
            const RowSwitches::Row& s = rows[list[c]];
            batch[c] = InputSwitch{s.position, s.held < 0, false, nullptr};
            held[c] = s.held;
        }
    }
    dependent->switchEachWith(batch, taken, on);
    unsigned char* states = heldStates.data();
    const unsigned char state = heldStateAfter(on);
    bool told = false;
    for (int c = 0; c < taken; ++c) {
        if (!batch[c].switched) continue;
        told = true;
        if (held[c] >= 0) states[held[c]] = state;
    }
    endRowSwitches(*dependent, member, told);
    return taken;
}

void FutureColumns::endRowSwitches(DynamicCompositeTerm& dependent, int member, bool told) {
    // Switched into a full recomputation, the dependent is quiet: the pops that tell it may fold.
    if (!dependent.readsSwitchedValues()) {
        quietIn[static_cast<std::size_t>(member)] = replayedFutures;
        foldCheckAt = foldAtNextPop;
    }
    if (told) tell(*env, &dependent, member, -1, memberDepths[static_cast<std::size_t>(member)], false);
}

}  // namespace Vekton_Impl

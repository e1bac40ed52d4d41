#pragma once

#include <limits>
#include <memory>
#include <vector>

namespace Vekton_Impl {

class DynamicCompositeTerm;
class Env;
class ConditionRows;

// The rows of the copies of one condition in the scenario slots. The copies
// get the same rows in the same order (each dependent registers with the
// copy of every slot in turn). While each row has one dependent in every
// copy, at an input position that moves by a fixed stride from slot to
// slot (a column of slots, tied to the copy of each slot), the table keeps
// the row once for all copies; each copy's row is checked against the
// table's as it joins it. Once a row differs otherwise between the copies,
// every copy keeps its own rows from then on. A copy holds its first rows:
// a row leaves the table with its last holder.
struct SlotRows {
    // True when the row `row` of the copy in `slot` (not its first holder),
    // on (dependent, position), is the table's row; notes the row's stride
    // on the first such copy.
    bool joins(int row, int slot, const DynamicCompositeTerm* dependent, int position);
    // Every copy takes its own rows.
    void split();

    std::vector<DynamicCompositeTerm*> dependents;  // dependent of each row, until split
    std::vector<int> positions;                     // its input position in its first holder's slot, until split
    std::vector<int> firstSlots;                    // slot of each row's first holder, until split
    std::vector<int> strides;                       // move of its position per slot, until split; unknownStride
    std::vector<int> holders;                       // copies holding each row
    std::vector<ConditionRows*> copies;             // the copy of each slot, or null
    bool isSplit = false;                           // every copy keeps its own rows

    static constexpr int unknownStride = std::numeric_limits<int>::min();  // a row held by one copy so far
};

// The rows of a condition: each registered (dependent, input position) in
// registration order; rows are never removed, except that a failed build
// takes back its own registrations. A dependent on the condition's layer is
// told at once; one on another layer through a message that the environment
// delivers when it evaluates that layer for the current future. The copies
// of a condition in the scenario slots share their rows where they can
// (SlotRows).
class ConditionRows {
public:
    // The rows of a condition alone, until shared.
    ConditionRows() = default;
    ~ConditionRows();
    ConditionRows(const ConditionRows&) = delete;
    ConditionRows& operator=(const ConditionRows&) = delete;

    // Makes these, still without a row, the rows of the copy in slot `slot`
    // of a condition whose copies share `table`.
    void share(std::shared_ptr<SlotRows> table, int slot);
    // Appends a row and returns its number.
    int add(DynamicCompositeTerm* dependent, int position);
    // Takes back the newest row.
    void removeLast();
    // Takes back every row from `row` on.
    void removeFrom(int row) {
        while (count > row) removeLast();
    }
    // True for the first row added in the build epoch `epoch`
    // (BuildJournal::buildEpoch): one journal step then takes back every
    // row the epoch adds.
    bool opensJournalRun(unsigned long long epoch) {
        const bool opens = epoch != journalEpoch;
        journalEpoch = epoch;
        return opens;
    }
    // Number of rows.
    int size() const { return count; }
    // True while the rows are kept once for the copies of the condition.
    bool sharesRows() const { return !own; }
    // Number of rows that some copy holds (size() for a condition alone).
    int held() const { return table ? static_cast<int>(table->holders.size()) : count; }
    // The dependent of row `row`.
    DynamicCompositeTerm* dependent(int row) const {
        return own ? ownDependents[static_cast<std::size_t>(row)] : table->dependents[static_cast<std::size_t>(row)];
    }
    // The input position of row `row`; -1: none.
    int position(int row) const {
        if (own) return ownPositions[static_cast<std::size_t>(row)];
        const auto r = static_cast<std::size_t>(row);
        return table->positions[r] + (slot - table->firstSlots[r]) * table->strides[r];
    }
    // Switches row `row` on at its dependent; `layer` is the condition's.
    void activate(Env* env, int layer, int row) const { switchRows(env, layer, &row, 1, true); }
    // Switches row `row` off at its dependent; `layer` is the condition's.
    void deactivate(Env* env, int layer, int row) const { switchRows(env, layer, &row, 1, false); }
    // Switches rows list[0 .. count) on (`on`) or off at their dependents, in
    // that order, those the environment's switching hook takes through it.
    void switchRows(Env* env, int layer, const int* list, int count, bool on) const;
    // Schedules every row's dependent again, once per row, in row order.
    void refresh(Env* env, int layer) const;

private:
    friend struct SlotRows;

    // Switches row `row` on (`on`) or off at its dependent.
    void switchAtDependent(Env* env, int layer, int row, bool on) const;
    // Takes its own rows from the table.
    void takeOwnRows();

    std::vector<DynamicCompositeTerm*> ownDependents;  // dependent of each row, where the copy keeps its own
    std::vector<int> ownPositions;                     // its input position; -1: none
    std::shared_ptr<SlotRows> table;                   // the rows shared with the other copies; null alone
    unsigned long long journalEpoch = ~0ULL;           // build epoch of the newest row
    int slot = 0;                                      // the copy's slot
    int count = 0;                                     // rows registered
    bool own = true;                                   // the rows are ownDependents and ownPositions
};

}  // namespace Vekton_Impl

#pragma once

#include <map>
#include <vector>

#include "ZORBELIB/index_set.h"
#include "ZORBELIB/node_pool.h"
#include "structures/switch_conditional.h"

namespace Vekton_Impl {

// Values of a switch condition found through an array indexed by the
// rounded value; values outside the array have no group.
class ValueArray {
public:
    using Key = int;
    // Room for the values 0 .. size-1.
    explicit ValueArray(int size);
    // The key of x: x rounded; false when outside 0 .. size-1.
    bool keyOf(double x, Key& key) const;
    // True when a and b have one key.
    bool same(double a, double b) const;
    // The group of key, or -1.
    int find(Key key) const { return valueGroup[key]; }
    // Maps key to group g.
    void map(Key key, int g);
    // Unmaps key.
    void unmap(Key key);
    // Unmaps every value in use.
    void clear();

    std::vector<int> valueGroup;     // group of each value, -1 when none
    Corrobane::IndexSet usedValues;  // values that have a group
};

// Values found through an ordered map from the low 32 bits of the rounded value.
class IntegerValueMap {
public:
    using Key = int;
    // The key of x: the low 32 bits of x rounded; false when x has no rounding.
    bool keyOf(double x, Key& key) const;
    // True when a and b have one key.
    bool same(double a, double b) const;
    // The group of key, or -1.
    int find(Key key) const;
    // Maps key to group g.
    void map(Key key, int g) { valueGroups[key] = g; }
    // Unmaps key.
    void unmap(Key key) { valueGroups.erase(key); }
    // Unmaps every value.
    void clear() { valueGroups.clear(); }

    std::map<int, int, std::less<int>, Corrobane::NodePoolAllocator<std::pair<const int, int>>>
        valueGroups;  // value -> group; nodes reused, so regrouping allocates nothing once warm
};

// Values found through an ordered map of doubles with a tolerance of 1e-7:
// x finds the smallest key k >= x - 1e-7 when k <= x + 1e-7. Keys lie more
// than 1e-7 apart, since one is added only where none is found.
class ToleranceValueMap {
public:
    using Key = double;
    // The key of x: x itself; false when x is not finite.
    bool keyOf(double x, Key& key) const;
    // True when a and b lie within 1e-7 of each other.
    bool same(double a, double b) const;
    // The group of the key found for x, or -1.
    int find(Key x) const;
    // Maps key to group g.
    void map(Key key, int g) { valueGroups[key] = g; }
    // Unmaps key (a key exactly as mapped).
    void unmap(Key key) { valueGroups.erase(key); }
    // Unmaps every value.
    void clear() { valueGroups.clear(); }

    // value of the case that opened a group -> group; nodes reused
    std::map<double, int, std::less<double>, Corrobane::NodePoolAllocator<std::pair<const double, int>>>
        valueGroups;
};

// A switch condition that groups its cases by value, so that a selector
// change touches only the cases of the old and of the new value, and a case
// change only that case's rows. After every evaluation each case with a key
// lies in exactly one group, the one its value maps to; a value is mapped
// exactly when some case has it; a group is in usedGroups exactly when it is
// non-empty. The incremental update relies on each input's previous value
// being the value this condition saw at its last evaluation. After the first
// evaluation a selector change visits only the rows of the cases of its old
// and new value, and no evaluation allocates once the value maps have held
// as many values as they ever will.
template <class Values>
class GroupingSwitchConditional : public SwitchConditional {
public:
    // Over [selector, case terms...].
    GroupingSwitchConditional(Env* env, std::vector<Term*> inputs, Values values);

    // Rebuilds on the first evaluation, when full, or when more than a third
    // of the inputs changed; else updates incrementally. Returns the integer 0.
    DataStructures::Value evaluate(bool full) override;

    // The cases of group g, in group order (empty before the first evaluation).
    std::vector<int> groupMembers(int g) const;

    bool firstEvaluation = true;     // no evaluation yet; groups not made
    Values values;                   // value -> group
    Corrobane::IndexSet freeGroups;  // group numbers not in use
    Corrobane::IndexSet usedGroups;  // group numbers in use

private:
    // Regroups every case and gives every row one call.
    void rebuild();
    // Moves the rows of the old and new selector value, then of each changed case.
    void update();
    // Puts case i into group g.
    void join(int i, int g);
    // Takes case i out of its group; an emptied group is freed and its value unmapped.
    void leave(int i);
    // Puts case i, of value v, into the group of v; when v has none it opens
    // group `opening`, or the first free group when that is -1. A rebuild
    // opens group i for case i: groups open in case order, so it is free.
    void place(int i, double v, int opening);
    // Switches every row of every case of the group of x on (`on`) or off.
    void switchGroupOf(double x, bool on);

    // Each group is a list of cases linked through caseNext and casePrev,
    // from groupHead to groupTail; a case leaving a group is replaced by the
    // group's last case, so the order is that of an index set: insertion
    // order, disturbed by removals moving the last member into the gap.
    std::vector<typename Values::Key> groupKey;  // the key each used group is mapped under
    std::vector<int> groupHead;                   // first case of each group, -1 when empty
    std::vector<int> groupTail;                   // last case of each group, -1 when empty
    std::vector<int> caseGroup;                   // group of each case, -1 when none
    std::vector<int> caseNext;                    // next case in its group, -1 at the end
    std::vector<int> casePrev;                    // previous case in its group, -1 at the start
    Corrobane::IndexSet handledCases;             // cases updated in this evaluation
};

// Integer selector and cases within 0 .. size-1, grouped through an array.
class MapIntSwitchConditional : public GroupingSwitchConditional<ValueArray> {
public:
    // Over [selector, case terms...]; every value lies in 0 .. size-1.
    MapIntSwitchConditional(Env* env, std::vector<Term*> inputs, int size);
};

// Integer selector and cases, grouped through an ordered map.
class IntSwitchConditional : public GroupingSwitchConditional<IntegerValueMap> {
public:
    // Over [selector, case terms...].
    IntSwitchConditional(Env* env, std::vector<Term*> inputs);
};

// Any selector and cases, compared within 1e-7 and grouped through an
// ordered map with that tolerance.
class FullSwitchConditional : public GroupingSwitchConditional<ToleranceValueMap> {
public:
    // Over [selector, case terms...].
    FullSwitchConditional(Env* env, std::vector<Term*> inputs);
};

}  // namespace Vekton_Impl

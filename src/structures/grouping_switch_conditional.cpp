/*
 * Keeps cases of matching value together in groups, so that a selector move switches only the
 * group it leaves and the group it enters. The value map turns a number into a key and remembers
 * the key's group; the members form a doubly linked list threaded through caseNext and casePrev. A
 * full or first evaluation, or one where manyChanged() holds, regroups everything in rebuild;
 * otherwise update moves single cases with leave and place. A group is in use exactly while its
 * list has a member.
 */
#include "structures/grouping_switch_conditional.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/term.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// Selector and case values within this of each other match in the full class.
constexpr double matchTolerance = 1e-7;

}  // namespace

ValueArray::ValueArray(int size)
    : valueGroup(static_cast<std::size_t>(std::max(size, 0)), -1), usedValues(std::max(size, 0), false) {}

bool ValueArray::keyOf(double x, Key& key) const {
    long long v = 0;
    if (!roundedInteger(x, v) || v < 0 || v >= static_cast<long long>(valueGroup.size())) return false;
    key = static_cast<Key>(v);
    return true;
}

// A value without a key matches nothing, itself included: with size 5, same(7, 7) is false, so a
// case and a selector both at 7 leave the case off.
bool ValueArray::same(double a, double b) const {
    Key ka = 0;
    Key kb = 0;
    return keyOf(a, ka) && keyOf(b, kb) && ka == kb;
}

void ValueArray::map(Key key, int g) {
    valueGroup[key] = g;
    usedValues.insert(key);
}

void ValueArray::unmap(Key key) {
    valueGroup[key] = -1;
    usedValues.erase(key);
}

// Resets only the keys in use, so the cost follows the number of groups and not the table's size.
// The set must be emptied last, as the loop reads it.
void ValueArray::clear() {
    for (int k = 0; k < usedValues.count; ++k) valueGroup[usedValues.items()[k]] = -1;
    usedValues.clear();
}

bool IntegerValueMap::keyOf(double x, Key& key) const {
    long long v = 0;
    if (!roundedInteger(x, v)) return false;
    // Keeps the low 32 bits, so a rounded value of 4294967301 shares key 5 with the value 5. same
    // compares these keys too, and so agrees with the grouping.
    key = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
    return true;
}

bool IntegerValueMap::same(double a, double b) const {
    Key ka = 0;
    Key kb = 0;
    return keyOf(a, ka) && keyOf(b, kb) && ka == kb;
}

int IntegerValueMap::find(Key key) const {
    const auto it = valueGroups.find(key);
    return it == valueGroups.end() ? -1 : it->second;
}

bool ToleranceValueMap::keyOf(double x, Key& key) const {
    // A NaN key would break the ordering that lower_bound relies on.
    if (!std::isfinite(x)) return false;
    key = x;
    return true;
}

bool ToleranceValueMap::same(double a, double b) const { return std::fabs(a - b) < matchTolerance; }

int ToleranceValueMap::find(Key x) const {
    // Finds the smallest key not below x - 1e-7: with keys 1 and 2, x = 1.00000005 lands on 1,
    // which is within reach. If two keys are in reach, the smaller wins.
    const auto it = valueGroups.lower_bound(x - matchTolerance);
    if (it == valueGroups.end() || it->first > x + matchTolerance) return -1;
    return it->second;
}

template <class Values>
GroupingSwitchConditional<Values>::GroupingSwitchConditional(Env* env, std::vector<Term*> in, Values v)
    : SwitchConditional(env, std::move(in)), values(std::move(v)) {}

template <class Values>
Value GroupingSwitchConditional<Values>::evaluate(bool full) {
    // update needs the lists that rebuild sets up, so the first evaluation goes to rebuild even
    // when `full` is false.
    if (full || firstEvaluation || manyChanged()) rebuild();
    else update();
    changedInputs.clear();
    return Value(0LL, 0);
}

template <class Values>
std::vector<int> GroupingSwitchConditional<Values>::groupMembers(int g) const {
    std::vector<int> members;
    // The group arrays are still empty before the first evaluation and must not be indexed.
    if (firstEvaluation) return members;
    for (int c = groupHead[g]; c >= 0; c = caseNext[c]) members.push_back(c);
    return members;
}

template <class Values>
void GroupingSwitchConditional<Values>::rebuild() {
    const auto cases = static_cast<std::size_t>(caseCount);
    if (firstEvaluation) {
        groupKey.resize(cases);
        groupHead.assign(cases, -1);
        groupTail.assign(cases, -1);
        caseGroup.assign(cases, -1);
        caseNext.assign(cases, -1);
        casePrev.assign(cases, -1);
        freeGroups = Corrobane::IndexSet(caseCount, true);
        usedGroups = Corrobane::IndexSet(caseCount, false);
        handledCases = Corrobane::IndexSet(caseCount, false);
        firstEvaluation = false;
    } else {
        // Old links in caseNext and casePrev can stay: join overwrites them for each case it
        // places, and leave ignores a case without a group.
        for (int k = 0; k < usedGroups.count; ++k) {
            const int g = usedGroups.items()[k];
            groupHead[g] = groupTail[g] = -1;
            freeGroups.insert(g);
        }
        usedGroups.clear();
        values.clear();
    }
    const double selector = selectorValue(false);
    for (int i = 0; i < caseCount; ++i) {
        caseGroup[i] = -1;
        const double v = caseValue(i);
        // Case i opens group i if its value is new. That number is free, since earlier cases
        // opened only lower ones: values 4, 9, 4 give group 0 with cases 0 and 2, and group 1 with
        // case 1.
        place(i, v, i);
        switchCase(i, values.same(v, selector));
    }
}

template <class Values>
void GroupingSwitchConditional<Values>::update() {
    const double before = selectorValue(true);
    const double now = selectorValue(false);
    const bool selectorChanged = std::find(changedInputs.begin(), changedInputs.end(), 0) != changedInputs.end();
    // The lists still reflect the old case values here, so the first call switches off the cases
    // that matched before. A case whose own value changed too is settled in the loop below,
    // against the new selector.
    if (selectorChanged && !values.same(before, now)) {
        switchGroupOf(before, false);
        switchGroupOf(now, true);
    }
    for (int entry : changedInputs) {
        if (entry == 0) continue;
        // Input 0 is the selector, so case i sits at input i + 1.
        const int i = entry - 1;
        // A case reported twice is handled once: its first handling already
        // reads the final value.
        if (!handledCases.insert(i)) continue;
        const Term* c = inputs[entry];
        const double old = c->previous.toDouble();
        const double v = c->current.toDouble();
        if (values.same(old, v)) continue;
        // Leaving first may free the case's old group, which place can then reuse.
        leave(i);
        place(i, v, -1);
        switchCase(i, values.same(v, now));
    }
    // Cases left in the set would be skipped as repeats by the next update.
    handledCases.clear();
}

template <class Values>
void GroupingSwitchConditional<Values>::join(int i, int g) {
    casePrev[i] = groupTail[g];
    caseNext[i] = -1;
    if (groupTail[g] >= 0) caseNext[groupTail[g]] = i;
    else groupHead[g] = i;
    groupTail[g] = i;
    caseGroup[i] = g;
}

// Removes i by moving the last member into its place, so members do not stay in case order:
// leave(3) turns 3, 5, 8 into 8, 5.
template <class Values>
void GroupingSwitchConditional<Values>::leave(int i) {
    const int g = caseGroup[i];
    if (g < 0) return;
    caseGroup[i] = -1;
    const int last = groupTail[g];
    // Unlink the last case; unless it is i itself, it then takes i's place.
    groupTail[g] = casePrev[last];
    if (groupTail[g] >= 0) caseNext[groupTail[g]] = -1;
    else groupHead[g] = -1;
    if (last != i) {
        casePrev[last] = casePrev[i];
        // If i stood just before `last`, caseNext[i] was set to -1 above, so `last` becomes the
        // tail again instead of linking to itself.
        caseNext[last] = caseNext[i];
        if (casePrev[i] >= 0) caseNext[casePrev[i]] = last;
        else groupHead[g] = last;
        if (caseNext[i] >= 0) casePrev[caseNext[i]] = last;
        else groupTail[g] = last;
    }
    if (groupHead[g] >= 0) return;
    freeGroups.insert(g);
    usedGroups.erase(g);
    // Unmaps by the stored key, because under a tolerance the leaving case's value may differ
    // slightly from the one that opened the group.
    values.unmap(groupKey[g]);
}

template <class Values>
void GroupingSwitchConditional<Values>::place(int i, double v, int opening) {
    typename Values::Key key{};
    // A value without a key leaves the case in no group. caseGroup[i] must already be -1, which
    // rebuild and leave see to.
    if (!values.keyOf(v, key)) return;
    int g = values.find(key);
    if (g < 0) {
        // At most caseCount - 1 groups hold other cases, so one is free.
        g = opening >= 0 ? opening : freeGroups.items()[0];
        freeGroups.erase(g);
        usedGroups.insert(g);
        values.map(key, g);
        groupKey[g] = key;
    }
    join(i, g);
}

template <class Values>
void GroupingSwitchConditional<Values>::switchGroupOf(double x, bool on) {
    typename Values::Key key{};
    if (!values.keyOf(x, key)) return;
    const int g = values.find(key);
    // No case has this value, so there is nothing to switch.
    if (g < 0) return;
    for (int c = groupHead[g]; c >= 0; c = caseNext[c]) switchCase(c, on);
}

// The template's members are defined only in this source file, so another value map needs its own
// instantiation here to link.
template class GroupingSwitchConditional<ValueArray>;
template class GroupingSwitchConditional<IntegerValueMap>;
template class GroupingSwitchConditional<ToleranceValueMap>;

// `size` bounds the values, not the number of cases: a case whose value rounds to `size` or more
// never holds.
MapIntSwitchConditional::MapIntSwitchConditional(Env* env, std::vector<Term*> in, int size)
    : GroupingSwitchConditional<ValueArray>(env, std::move(in), ValueArray(size)) {}

IntSwitchConditional::IntSwitchConditional(Env* env, std::vector<Term*> in)
    : GroupingSwitchConditional<IntegerValueMap>(env, std::move(in), IntegerValueMap()) {}

FullSwitchConditional::FullSwitchConditional(Env* env, std::vector<Term*> in)
    : GroupingSwitchConditional<ToleranceValueMap>(env, std::move(in), ToleranceValueMap()) {}

}  // namespace Vekton_Impl

#include "core/dependent_list.h"

#include <algorithm>
#include <climits>

#include "ZORBELIB/fatal_error.h"
#include "core/composite.h"
#include "engine/env.h"

namespace Vekton_Impl {

DependentList::~DependentList() {
    if (capacity > inlineRoom) delete[] heap;
}

namespace {

// Counts the change of the registration of `consumer` for input
// `inputIndex`, which lies in the list of that input: in the layers of both.
void noteRegistrationChange(const Composite* consumer, int inputIndex) {
    if (consumer == nullptr) return;
    if (consumer->env != nullptr) consumer->env->layerChanges.note(consumer->layer);
    const Term* input = consumer->inputs[static_cast<std::size_t>(inputIndex)];
    if (input->env != nullptr && (input->env != consumer->env || input->layer != consumer->layer))
        input->env->layerChanges.note(input->layer);
}

}  // namespace

int DependentList::add(Composite* consumer, int inputIndex) {
    noteGraphChange();
    noteRegistrationChange(consumer, inputIndex);
    int slot;
    if (freeHead <= 0) {
        slot = count + 1;
        if (slot > capacity) grow();
    } else {
        slot = freeHead;
        freeHead = entry(slot).prev;
    }
    ++count;
    Registration* r = records();
    r[slot - 1] = Registration{consumer, inputIndex, newest, 0};
    if (newest != 0) r[newest - 1].prev = slot;
    newest = slot;
    return slot;
}

void DependentList::remove(int s) {
    noteGraphChange();
    Registration* r = records();
    Registration& e = r[s - 1];
    noteRegistrationChange(e.consumer, e.inputIndex);
    if (e.prev != 0) r[e.prev - 1].next = e.next;
    else newest = e.next;
    if (e.next != 0) r[e.next - 1].prev = e.prev;
    e.prev = freeHead;
    freeHead = s;
    --count;
}

void DependentList::notifyAll(Env* owner) {
    if (owner != nullptr && owner->tellingHook != nullptr && !owner->tellingHook->beforeTelling(*this)) return;
    tellConsumers();
}

void DependentList::tellConsumers() {
    if (capacity <= inlineRoom) {
        // One registration at most: one call, and no list to look ahead in.
        if (newest != 0) inlined[newest - 1].consumer->inputChanged(inlined[newest - 1].inputIndex);
        return;
    }
    // The consumers of a long list are far apart and mostly cold: each is
    // fetched `lookahead` registrations before it is told. A consumer told
    // may add registrations, which can move the records: every step reads
    // them afresh.
    int ahead = newest;
    for (int k = 0; k < lookahead && ahead != 0; ++k) ahead = entry(ahead).next;
    for (int s = newest; s != 0; s = entry(s).next) {
        if (ahead != 0) {
            const char* consumer = reinterpret_cast<const char*>(entry(ahead).consumer);
            for (int line = 0; line < consumerLines; ++line) __builtin_prefetch(consumer + cacheLine * line);
            ahead = entry(ahead).next;
        }
        const Registration& r = entry(s);
        r.consumer->inputChanged(r.inputIndex);
    }
}

int DependentList::prev(int s) const {
    if (s != 0) return entry(s).prev;
    int oldest = 0;
    for (int t = newest; t != 0; t = entry(t).next) oldest = t;
    return oldest;
}

void DependentList::close() {
    noteGraphChange();
    if (capacity > inlineRoom) delete[] heap;
    count = freeHead = newest = capacity = 0;
}

void DependentList::grow() {
    if (capacity > INT_MAX / 3 * 2) Corrobane::fatalLibraryError(Corrobane::growthFailureLine, Corrobane::growthFailureMessage);
    // Half again, so a term with a few consumers keeps little unused room.
    const int room = capacity + std::max(1, capacity / 2);
    Registration* grown =
        Corrobane::allocateOrDie<Registration>(room, Corrobane::growthFailureLine, Corrobane::growthFailureMessage);
    std::copy(records(), records() + capacity, grown);
    if (capacity > inlineRoom) delete[] heap;
    heap = grown;
    capacity = room;
}

}  // namespace Vekton_Impl

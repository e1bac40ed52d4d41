#pragma once

#include "ZORBELIB/grow_array.h"

namespace Vekton_Impl {

class Composite;

// One registration of a consumer with a term: the consumer reads the term as
// its input at inputIndex.
struct Registration {
    Composite* consumer = nullptr;
    int inputIndex = 0;
};

// The consumers of a term: a doubly linked list of registrations kept in
// arrays indexed by slot. Slot 0 is the head: next[0] is the newest
// registration and prev[0] the oldest. A freed slot is chained through prev
// from freeHead and is reused, most recently freed first, before any
// never-used slot. Adding and freeing are constant time and allocate only
// when a never-used slot lies beyond the arrays' room.
class DependentList {
public:
    DependentList();
    // Registers consumer for input inputIndex; returns its slot (1 or more).
    int add(Composite* consumer, int inputIndex);
    // Unlinks the registration in slot s and puts s on the free chain.
    void remove(int s);
    // Calls inputChanged on every consumer, newest registration first.
    void notifyAll();

    int count = 0;                   // number of registrations
    Corrobane::GrowArray<Registration> entries;  // registration of each slot
    Corrobane::GrowArray<int> next;              // next slot; 0 ends the list
    Corrobane::GrowArray<int> prev;              // previous slot, or next freed slot
    int freeHead = 0;                 // most recently freed slot; 0: none
};

}  // namespace Vekton_Impl

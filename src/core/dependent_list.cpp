#include "core/dependent_list.h"

#include "core/composite.h"

namespace Vekton_Impl {

DependentList::DependentList() : entries(1), next(1), prev(1) {
    next.at(0) = 0;
    prev.at(0) = 0;
}

int DependentList::add(Composite* consumer, int inputIndex) {
    int slot;
    if (freeHead <= 0) {
        slot = count + 1;
    } else {
        slot = freeHead;
        freeHead = prev.at(slot);
    }
    ++count;
    entries.at(slot) = Registration{consumer, inputIndex};
    int newest = next.at(0);
    next.at(slot) = newest;
    prev.at(newest) = slot;
    prev.at(slot) = 0;
    next.at(0) = slot;
    return slot;
}

void DependentList::remove(int s) {
    next.at(prev.at(s)) = next.at(s);
    prev.at(next.at(s)) = prev.at(s);
    prev.at(s) = freeHead;
    freeHead = s;
    --count;
}

void DependentList::notifyAll() {
    // Every linked slot was written through `at`, so it fits both arrays.
    for (int s = next.data[0]; s != 0; s = next.data[s]) {
        const Registration& r = entries.data[s];
        r.consumer->inputChanged(r.inputIndex);
    }
}

}  // namespace Vekton_Impl

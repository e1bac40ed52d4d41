#include "ZORBELIB/shuffle_order.h"

#include "ZORBELIB/fatal_error.h"
#include "ZORBELIB/random.h"

namespace Corrobane {

ShuffleOrder::ShuffleOrder(int count)
    : count(count),
      aux(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)),
      order(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)) {
    for (int i = 0; i < count; ++i) {
        aux[i] = 0;
        order[i] = i;
    }
}

void shuffleFront(int* items, int count, int settled) {
    const int last = count - 1;
    const int swapped = settled < last ? settled : last;
    int i = 0;
    for (; i < swapped; ++i) {
        const int j = drawRandomInt(i, last);
        const int held = items[i];
        items[i] = items[j];
        items[j] = held;
    }
    for (; i < last; ++i) drawRandomInt(i, last);
}

void ShuffleOrder::release() {
    delete[] aux;
    delete[] order;
    aux = order = nullptr;
}

}  // namespace Corrobane

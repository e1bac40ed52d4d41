#include "ZORBELIB/shuffle_order.h"

#include "ZORBELIB/fatal_error.h"
#include "ZORBELIB/random.h"

namespace Corrobane {

ShuffleOrder::ShuffleOrder(int count)
    : count(count),
      swapTemp(0),
      aux(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)),
      order(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)) {
    for (int i = 0; i < count; ++i) {
        aux[i] = 0;
        order[i] = i;
    }
}

void ShuffleOrder::shuffle() {
    for (int i = 0; i < count - 1; ++i) {
        const int j = drawRandomInt(i, count - 1);
        swapTemp = order[i];
        order[i] = order[j];
        order[j] = swapTemp;
    }
}

void ShuffleOrder::release() {
    delete[] aux;
    delete[] order;
    aux = order = nullptr;
}

}  // namespace Corrobane

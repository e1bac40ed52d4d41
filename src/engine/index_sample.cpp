/*
 * Draws k distinct indices by a partial shuffle, then sorts them through flags.
 */
#include "engine/index_sample.h"

#include <utility>

#include "ZORBELIB/random.h"

namespace Vekton_Impl {

IndexSample::IndexSample(int n, int k) : n(n), k(k), chosen(k), work(n), marked(n) {}

void IndexSample::draw() {
    for (int i = 0; i < n; ++i) work[i] = i;
    for (int i = 0; i < k; ++i) {
        // With k equal to n, the last place can only keep its own entry, so nothing is drawn.
        const int a = i >= n - 1 ? i : Corrobane::drawRandomInt(i, n - 1);
        std::swap(work[i], work[a]);
        chosen[i] = work[i];
    }
    for (int future : chosen) marked[future] = true;
    int next = 0;
    for (int future = 0; future < n; ++future)
        if (marked[future]) {
            // Leaves every flag false for the next draw.
            marked[future] = false;
            chosen[next++] = future;
        }
}

}  // namespace Vekton_Impl

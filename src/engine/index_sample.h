#pragma once

#include <vector>

namespace Vekton_Impl {

// A sample of k distinct futures out of n; after draw() `chosen` holds them in
// increasing order. Needs k <= n. Drawing again reuses the scratch arrays.
struct IndexSample {
    int n;                    // number of futures to draw from
    int k;                    // sample size
    std::vector<int> chosen;  // the drawn futures
    std::vector<int> work;    // scratch of n entries
    std::vector<bool> marked;  // scratch of n flags: the futures drawn

    IndexSample(int n, int k);
    // Partial Fisher-Yates shuffle of 0..n-1 with drawRandomInt, then sorts the
    // first k entries by marking them.
    void draw();
};

}  // namespace Vekton_Impl

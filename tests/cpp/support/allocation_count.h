#pragma once

// Counting of heap allocations. The test binary replaces the global
// operator new (in ZORBELIB/local_search_allocation_test.cpp); while
// `countingAllocations` is set it adds every allocation outside FunctionEval's
// own code to `countedAllocations`.

#include "support/function_eval.h"

namespace TestSupport {

inline bool countingAllocations = false;
inline long countedAllocations = 0;

// Counts the allocations `work` makes.
template <class Work>
long allocationsOf(Work&& work) {
    countedAllocations = 0;
    countingAllocations = true;
    work();
    countingAllocations = false;
    return countedAllocations;
}

}  // namespace TestSupport

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "ZORBELIB/local_search.h"
#include "ZORBELIB/random.h"
#include "support/allocation_count.h"
#include "support/default_models.h"
#include "support/function_eval.h"

namespace {

// Allocations made while counting is on, outside the evaluator's own code.
bool countingAllocations = false;
long searchAllocations = 0;

}  // namespace

long test_support::allocationCount = 0;
long test_support::failingAllocation = 0;

// Every plain form of new and delete is replaced together, so that blocks
// always go back to the allocator they came from.
namespace {

// Kept out of line: the compiler then pairs no inlined malloc with the
// replaced operator delete.
[[gnu::noinline]] void* countedAllocation(std::size_t size) noexcept {
    ++test_support::allocationCount;
    if (countingAllocations && TestSupport::evaluatorDepth == 0) ++searchAllocations;
    return std::malloc(size ? size : 1);
}

// Throws std::bad_alloc, counted as an allocation, when the next one is the one to fail.
void failWhenDue() {
    if (test_support::allocationCount + 1 != test_support::failingAllocation) return;
    ++test_support::allocationCount;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    failWhenDue();
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    failWhenDue();
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(SearchAllocation, MovesAllocateNothingInTheSearch) {
    // Every kind of variable, so every move and neighbourhood runs.
    std::vector<Corrobane::Variable> records = {Corrobane::Variable(0, -5, 5), Corrobane::Variable(1, 0, 1000),
                                                Corrobane::Variable(2, 0, 40)};
    records.resize(11);
    TestSupport::FunctionEval eval(records, {3, 0, 0, 0, 1, 2, 3, 0.5, 0.2, 0.2, 0.1},
                                   [](const std::vector<double>& x) {
                                       double sum = x[0] * x[0] + (x[1] - 512) * (x[1] - 512) + (x[2] - 17) * (x[2] - 17);
                                       for (int k = 0; k < 4; ++k) sum += (x[3 + k] - 3 + k) * (x[3 + k] - 3 + k);
                                       for (int k = 0; k < 4; ++k) sum += (x[7 + k] - 0.25) * (x[7 + k] - 0.25);
                                       return sum;
                                   });
    eval.addPermutation(3, 4);
    eval.addCombination(7, 4);
    TestSupport::DefaultModels models;
    Corrobane::seedRandom(12177);
    Corrobane::LocalSearch search(eval.size(), eval.variables(), &eval, models.models, 1e9, {}, -1, 5, 1, -1, 0,
                                  false);
    search.prepare();

    countingAllocations = true;
    search.run(0.3, -1, false);
    search.cleanSolution(5, 10000, 2.0);
    countingAllocations = false;
    EXPECT_EQ(searchAllocations, 0);
}

}  // namespace

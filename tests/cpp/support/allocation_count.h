#pragma once

// Number of blocks the test program has taken from operator new (every plain
// form) since it started. The replacement operators that count them are
// defined once for the whole program, in the local search's allocation test.
namespace test_support {

extern long allocationCount;
// When positive, the allocation that brings allocationCount to this number
// throws std::bad_alloc, as memory running out would make it (a nothrow
// allocation, whose failure the library treats as fatal, succeeds).
extern long failingAllocation;

}  // namespace test_support

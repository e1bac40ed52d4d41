#pragma once

// Number of blocks the test program has taken from operator new (every plain
// form) since it started. The replacement operators that count them are
// defined once for the whole program, in the local search's allocation test.
namespace test_support {

extern long allocationCount;

}  // namespace test_support

/*
 * Checks the text and exit status of fatal library errors, called directly and reached through
 * oversized array and heap requests. EXPECT_EXIT runs each statement in a child process, so the
 * test program survives.
 */
#include "ZORBELIB/fatal_error.h"

#include <gtest/gtest.h>

#include "ZORBELIB/grow_array.h"
#include "ZORBELIB/indexed_heap.h"

namespace {

using Corrobane::fatalLibraryError;

// Exit status 999 is reported modulo 256.
constexpr int kFatalStatus = 999 % 256;

TEST(FatalLibraryErrorDeathTest, WritesLocationLineAndMessageThenExits) {
    EXPECT_EXIT(fatalLibraryError(69, "Insufficient Memory!"), ::testing::ExitedWithCode(kFatalStatus),
                "^src/ZORBELIB/array\\.cpp 69\nInsufficient Memory!\n$");
}

TEST(FatalLibraryErrorDeathTest, GrowingBeyondAddressableMemory) {
    Corrobane::GrowArray<int> a(1);
    // 2^62 ints of four bytes would take 2^64 bytes.
    EXPECT_EXIT(a.at(1LL << 62), ::testing::ExitedWithCode(kFatalStatus), " 69\nInsufficient Memory!\n$");
}

TEST(FatalLibraryErrorDeathTest, HeapTooLargeToCreate) {
    EXPECT_EXIT(Corrobane::IndexedHeap heap(1LL << 61), ::testing::ExitedWithCode(kFatalStatus),
                " 14\nInsufficient memory!\n$");
}

}  // namespace

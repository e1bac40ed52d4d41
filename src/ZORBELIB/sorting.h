#pragma once

#include <cmath>
#include <vector>

namespace Corrobane {

// The order of doubles wherever the system ranks them: the numbers
// ascending, NaN before every number and equal to itself. Every sort,
// selection and ranking comparison of doubles goes through these two, so
// that none compares NaN.
inline bool ranksBefore(double a, double b) { return a < b || (std::isnan(a) && !std::isnan(b)); }
// True when neither of a and b ranks before the other.
inline bool ranksEqual(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Ordering and selection of keys with an int index array carried along: every
// move of a key moves the index at the same position. Routines with a `fill`
// flag first write 0..n-1 into the index array. Keys are ordered by
// ranksBefore. The quick sorts and selections draw their pivots with
// drawRandomInt, so they advance the program's random engine. All work in
// place on caller-owned arrays unless stated otherwise.

// Scratch arrays of the integer sorts, owned by a caller that sorts often:
// they grow to the largest n sorted and are reused, so later sorts of no
// more keys allocate nothing.
struct LongSortBuffers {
    std::vector<unsigned long long> negativeKeys, otherKeys, keyBuffer;
    std::vector<int> negativeIndex, otherIndex, indexBuffer;
};

// Ascending and stable, least significant byte first; as many passes as the
// largest key has bytes.
void radixSortWithIndex(int n, unsigned long long* keys, int* index);
// Ascending; stable among non-negative keys, equal negative keys end in reverse input order.
void sortLongsWithIndex(int n, long long* keys, int* index, bool fill);
// The same with the caller's scratch arrays.
void sortLongsWithIndex(int n, long long* keys, int* index, bool fill, LongSortBuffers& buffers);
// Ascending and stable.
void insertionSortWithIndex(int n, double* keys, int* index);
// The first min(n - 1, k) positions (all when k < 0) receive the smallest keys
// in ascending order; of equal keys the earliest is taken first.
void partialSelectionSortWithIndex(int n, double* keys, int* index, int k);
// The first min(n - 1, k) positions (all when k < 0) receive the largest keys
// in descending order; of equal keys the earliest is taken first.
void partialSelectionSortWithIndexDescending(int n, double* keys, int* index, int k);
// Partitions lo..hi around the key at hi (smaller keys in front) and returns the pivot's position.
int partitionAscending(double* keys, int lo, int hi, int* index);
// Partitions lo..hi around the key at hi (larger keys in front) and returns the pivot's position.
int partitionDescending(double* keys, int lo, int hi, int* index);
// Ascending on positions lo..hi.
void quickSortWithIndex(double* keys, int lo, int hi, int* index);
// Ascending on all n positions.
void sortWithIndex(int n, double* keys, int* index, bool fill);
// Positions 0..k-1 hold the k smallest keys in ascending order; the rest in no particular order.
void partialSortWithIndex(int n, double* keys, int* index, int k, bool fill);
// Positions 0..k-1 hold the k largest keys in descending order; the rest in no particular order.
void partialSortWithIndexDescending(int n, double* keys, int* index, int k, bool fill);
// Merges the sorted runs 0..mid and mid+1..n-1 into the output arrays, stably.
void mergeWithIndex(int n, const double* keys, const int* index, int mid, double* outKeys, int* outIndex);
// Merges the sorted runs 0..mid and mid+1..n-1 of 64-bit keys into the output arrays, stably.
void mergeLongsWithIndex(int n, const long long* keys, const int* index, int mid, long long* outKeys,
                         int* outIndex);
// Puts a key of rank k (lo <= k <= hi) at position k; of the keys level with
// it returns the one of lowest index and writes that index to outIndex,
// whatever pivots were drawn.
double quickSelectWithIndex(double* keys, int lo, int hi, int k, int* index, int& outIndex);
// The k-th smallest (largest when descending) of n >= 1 keys, or with `tail`
// the mean of the k + 1 smallest (largest), k clamped to 0..n-1; reorders
// keys and fills index (n entries) as its work space; outIndex as below.
double selectInPlace(int n, double* keys, int* index, int k, int& outIndex, bool descending, bool tail);
// The k-th smallest (largest when descending) of n >= 1 keys, k clamped to
// 0..n-1, and in outIndex the lowest input position among the keys level
// with it; the keys are left alone.
double kthValueOfArray(int n, const double* keys, int k, int& outIndex, bool descending);
// kthValueOfArray on a vector of at least one key.
double kthValueOfVector(std::vector<double> keys, int k, int& outIndex, bool descending);
// The mean of the k + 1 smallest (largest when descending) of n >= 1 keys, k
// clamped to 0..n-1; outIndex as kthValueOfArray; the keys are left alone.
double tailMeanOfArray(int n, const double* keys, int k, int& outIndex, bool descending);
// tailMeanOfArray on a vector of at least one key.
double tailMeanOfVector(std::vector<double> keys, int k, int& outIndex, bool descending);

}  // namespace Corrobane

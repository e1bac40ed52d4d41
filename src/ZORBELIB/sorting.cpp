#include "ZORBELIB/sorting.h"

#include <algorithm>
#include <utility>

#include "ZORBELIB/random.h"

namespace Corrobane {

namespace {

// The strict orders the algorithms below are written over.
struct Ascending {
    static bool before(double a, double b) { return ranksBefore(a, b); }
};
struct Descending {
    static bool before(double a, double b) { return Ascending::before(b, a); }
};

void swapAt(double* keys, int* index, int i, int j) {
    std::swap(keys[i], keys[j]);
    std::swap(index[i], index[j]);
}

void fillIndex(int n, int* index) {
    for (int i = 0; i < n; ++i) index[i] = i;
}

template <typename Order>
void insertionSort(int n, double* keys, int* index) {
    for (int i = 1; i < n; ++i) {
        const double key = keys[i];
        const int id = index[i];
        int j = i;
        for (; j > 0 && Order::before(key, keys[j - 1]); --j) {
            keys[j] = keys[j - 1];
            index[j] = index[j - 1];
        }
        keys[j] = key;
        index[j] = id;
    }
}

template <typename Order>
void partialSelectionSort(int n, double* keys, int* index, int k) {
    const int limit = k < 0 ? n - 1 : std::min(n - 1, k);
    for (int p = 0; p < limit; ++p) {
        int best = p;
        for (int i = p + 1; i < n; ++i)
            if (Order::before(keys[i], keys[best])) best = i;
        swapAt(keys, index, p, best);
    }
}

template <typename Order>
int partition(double* keys, int lo, int hi, int* index) {
    const double pivot = keys[hi];
    int front = lo;
    for (int j = lo; j < hi; ++j)
        if (Order::before(keys[j], pivot)) swapAt(keys, index, j, front++);
    swapAt(keys, index, front, hi);
    return front;
}

// Swaps a random pivot of lo..hi to hi and partitions around it.
template <typename Order>
int randomPartition(double* keys, int lo, int hi, int* index) {
    swapAt(keys, index, drawRandomInt(lo, hi), hi);
    return partition<Order>(keys, lo, hi, index);
}

// Ranges of at most this many keys are insertion-sorted.
constexpr int smallRange = 11;
// Partial sorts of fewer than this many positions use selection.
constexpr int selectionPositions = 10;

// Sorts lo..hi so that positions lo..k-1 hold their final keys.
template <typename Order>
void partialSortRange(double* keys, int lo, int hi, int* index, int k) {
    for (;;) {
        if (k - lo <= 0) return;
        if (k - lo < selectionPositions) {
            partialSelectionSort<Order>(hi - lo + 1, keys + lo, index + lo, k - lo);
            return;
        }
        if (hi - lo < smallRange) {
            insertionSort<Order>(hi - lo + 1, keys + lo, index + lo);
            return;
        }
        const int q = randomPartition<Order>(keys, lo, hi, index);
        partialSortRange<Order>(keys, lo, q - 1, index, k);
        if (q >= k) return;
        lo = q + 1;
    }
}

template <typename Order>
void partialSort(int n, double* keys, int* index, int k, bool fill) {
    if (fill) fillIndex(n, index);
    if (k <= 0) return;
    if (k < selectionPositions) {
        partialSelectionSort<Order>(n, keys, index, k);
    } else if (n - 1 < smallRange) {
        insertionSort<Order>(n, keys, index);
    } else {
        const int q = randomPartition<Order>(keys, 0, n - 1, index);
        partialSortRange<Order>(keys, 0, q - 1, index, k);
        if (q < k) partialSortRange<Order>(keys, q + 1, n - 1, index, k);
    }
}

bool keyBefore(double a, double b) { return ranksBefore(a, b); }
bool keyBefore(long long a, long long b) { return a < b; }

template <typename Key>
void merge(int n, const Key* keys, const int* index, int mid, Key* outKeys, int* outIndex) {
    int i = 0;
    int j = mid + 1;
    int out = 0;
    while (i <= mid && j < n) {
        const int from = keyBefore(keys[j], keys[i]) ? j++ : i++;
        outKeys[out] = keys[from];
        outIndex[out++] = index[from];
    }
    for (; i <= mid; ++i, ++out) {
        outKeys[out] = keys[i];
        outIndex[out] = index[i];
    }
    for (; j < n; ++j, ++out) {
        outKeys[out] = keys[j];
        outIndex[out] = index[j];
    }
}

// The positions first..last that hold keys equal to the pivot after a three-way partition.
struct EqualRun {
    int first;
    int last;
};

// Partitions lo..hi around the key at hi into smaller keys, keys equal to
// the pivot and larger keys, and returns where the equal keys lie. Without
// keys equal to the pivot it makes exactly the swaps of `partition`.
template <typename Order>
EqualRun partitionThreeWay(double* keys, int lo, int hi, int* index) {
    const double pivot = keys[hi];
    int less = lo;   // end of the smaller keys
    int equal = lo;  // end of the equal keys; the larger ones follow up to j
    for (int j = lo; j < hi; ++j) {
        if (Order::before(keys[j], pivot)) {
            swapAt(keys, index, j, equal);
            if (equal != less) swapAt(keys, index, equal, less);
            ++less;
            ++equal;
        } else if (!Order::before(pivot, keys[j])) {
            swapAt(keys, index, j, equal++);
        }
    }
    swapAt(keys, index, equal, hi);
    return {less, equal};
}

// Selection with a three-way partition: a pivot ends the search once k
// lies among the keys equal to it, so ties cost no extra rounds. On
// distinct keys it draws the pivots and moves the keys as a selection with
// the two-way partition would.
template <typename Order>
double quickSelect(double* keys, int lo, int hi, int k, int* index, int& outIndex) {
    EqualRun run{lo, hi};
    for (;;) {
        swapAt(keys, index, drawRandomInt(lo, hi), hi);
        run = partitionThreeWay<Order>(keys, lo, hi, index);
        if (run.first <= k && k <= run.last) break;
        if (k < run.first) hi = run.first - 1;
        else lo = run.last + 1;
    }
    // Every key level with the selected one lies in the last run: the one of
    // lowest index (its bits, a zero's sign included) is a function of the
    // keys alone, whatever pivots were drawn.
    const int at = static_cast<int>(std::min_element(index + run.first, index + run.last + 1) - index);
    outIndex = index[at];
    return keys[at];
}

// Selects rank k (clamped) of the n keys in `copy` and, when `tail`, averages
// the ranks 0..k. Selecting in descending order moves the keys exactly as an
// ascending selection of the negated keys would.
double selectOnCopy(int n, double* copy, int k, int& outIndex, bool descending, bool tail) {
    std::vector<int> index(static_cast<std::size_t>(n));
    return selectInPlace(n, copy, index.data(), k, outIndex, descending, tail);
}

// Radix sort with the key and index buffers given (grown to n when short).
void radixSort(int n, unsigned long long* keys, int* index, std::vector<unsigned long long>& keyBuffer,
               std::vector<int>& indexBuffer) {
    if (n <= 0) return;
    if (keyBuffer.size() < static_cast<std::size_t>(n)) keyBuffer.resize(static_cast<std::size_t>(n));
    if (indexBuffer.size() < static_cast<std::size_t>(n)) indexBuffer.resize(static_cast<std::size_t>(n));
    unsigned long long* fromKeys = keys;
    int* fromIndex = index;
    unsigned long long* toKeys = keyBuffer.data();
    int* toIndex = indexBuffer.data();
    for (int shift = 0; shift < 64; shift += 8) {
        int start[257] = {};
        bool higherBits = false;
        for (int i = 0; i < n; ++i) {
            ++start[((fromKeys[i] >> shift) & 0xff) + 1];
            higherBits = higherBits || (shift < 56 && (fromKeys[i] >> (shift + 8)) != 0);
        }
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        // start[b + 1] is now the end of bucket b: place from the last key back.
        for (int i = n - 1; i >= 0; --i) {
            const int slot = --start[((fromKeys[i] >> shift) & 0xff) + 1];
            toKeys[slot] = fromKeys[i];
            toIndex[slot] = fromIndex[i];
        }
        std::swap(fromKeys, toKeys);
        std::swap(fromIndex, toIndex);
        if (!higherBits) break;
    }
    if (fromKeys != keys) {
        std::copy(fromKeys, fromKeys + n, keys);
        std::copy(fromIndex, fromIndex + n, index);
    }
}

}  // namespace

void radixSortWithIndex(int n, unsigned long long* keys, int* index) {
    std::vector<unsigned long long> keyBuffer;
    std::vector<int> indexBuffer;
    radixSort(n, keys, index, keyBuffer, indexBuffer);
}

void sortLongsWithIndex(int n, long long* keys, int* index, bool fill) {
    LongSortBuffers buffers;
    sortLongsWithIndex(n, keys, index, fill, buffers);
}

void sortLongsWithIndex(int n, long long* keys, int* index, bool fill, LongSortBuffers& buffers) {
    if (fill) fillIndex(n, index);
    std::vector<unsigned long long>& negativeKeys = buffers.negativeKeys;
    std::vector<unsigned long long>& otherKeys = buffers.otherKeys;
    std::vector<int>& negativeIndex = buffers.negativeIndex;
    std::vector<int>& otherIndex = buffers.otherIndex;
    negativeKeys.clear();
    otherKeys.clear();
    negativeIndex.clear();
    otherIndex.clear();
    for (int i = 0; i < n; ++i) {
        const unsigned long long bits = static_cast<unsigned long long>(keys[i]);
        if (keys[i] < 0) {
            negativeKeys.push_back(0ULL - bits);
            negativeIndex.push_back(index[i]);
        } else {
            otherKeys.push_back(bits);
            otherIndex.push_back(index[i]);
        }
    }
    const int negatives = static_cast<int>(negativeKeys.size());
    const int others = n - negatives;
    radixSort(negatives, negativeKeys.data(), negativeIndex.data(), buffers.keyBuffer, buffers.indexBuffer);
    radixSort(others, otherKeys.data(), otherIndex.data(), buffers.keyBuffer, buffers.indexBuffer);
    int out = 0;
    for (int i = negatives - 1; i >= 0; --i, ++out) {
        keys[out] = static_cast<long long>(0ULL - negativeKeys[i]);
        index[out] = negativeIndex[i];
    }
    for (int i = 0; i < others; ++i, ++out) {
        keys[out] = static_cast<long long>(otherKeys[i]);
        index[out] = otherIndex[i];
    }
}

void insertionSortWithIndex(int n, double* keys, int* index) { insertionSort<Ascending>(n, keys, index); }

void partialSelectionSortWithIndex(int n, double* keys, int* index, int k) {
    partialSelectionSort<Ascending>(n, keys, index, k);
}

void partialSelectionSortWithIndexDescending(int n, double* keys, int* index, int k) {
    partialSelectionSort<Descending>(n, keys, index, k);
}

int partitionAscending(double* keys, int lo, int hi, int* index) { return partition<Ascending>(keys, lo, hi, index); }

int partitionDescending(double* keys, int lo, int hi, int* index) {
    return partition<Descending>(keys, lo, hi, index);
}

void quickSortWithIndex(double* keys, int lo, int hi, int* index) {
    while (hi - lo >= smallRange) {
        const int q = randomPartition<Ascending>(keys, lo, hi, index);
        quickSortWithIndex(keys, lo, q - 1, index);
        lo = q + 1;
    }
    insertionSort<Ascending>(hi - lo + 1, keys + lo, index + lo);
}

void sortWithIndex(int n, double* keys, int* index, bool fill) {
    if (fill) fillIndex(n, index);
    if (n - 1 < smallRange) {
        insertionSort<Ascending>(n, keys, index);
        return;
    }
    const int q = randomPartition<Ascending>(keys, 0, n - 1, index);
    quickSortWithIndex(keys, 0, q - 1, index);
    quickSortWithIndex(keys, q + 1, n - 1, index);
}

void partialSortWithIndex(int n, double* keys, int* index, int k, bool fill) {
    partialSort<Ascending>(n, keys, index, k, fill);
}

void partialSortWithIndexDescending(int n, double* keys, int* index, int k, bool fill) {
    partialSort<Descending>(n, keys, index, k, fill);
}

void mergeWithIndex(int n, const double* keys, const int* index, int mid, double* outKeys, int* outIndex) {
    merge(n, keys, index, mid, outKeys, outIndex);
}

void mergeLongsWithIndex(int n, const long long* keys, const int* index, int mid, long long* outKeys,
                         int* outIndex) {
    merge(n, keys, index, mid, outKeys, outIndex);
}

double selectInPlace(int n, double* keys, int* index, int k, int& outIndex, bool descending, bool tail) {
    k = std::clamp(k, 0, n - 1);
    fillIndex(n, index);
    const double selected = descending ? quickSelect<Descending>(keys, 0, n - 1, k, index, outIndex)
                                       : quickSelect<Ascending>(keys, 0, n - 1, k, index, outIndex);
    if (!tail) return selected;
    double sum = 0;
    for (int i = 0; i <= k; ++i) sum += keys[i];
    return sum / (k + 1);
}

double quickSelectWithIndex(double* keys, int lo, int hi, int k, int* index, int& outIndex) {
    return quickSelect<Ascending>(keys, lo, hi, k, index, outIndex);
}

double kthValueOfArray(int n, const double* keys, int k, int& outIndex, bool descending) {
    std::vector<double> copy(keys, keys + n);
    return selectOnCopy(n, copy.data(), k, outIndex, descending, false);
}

double kthValueOfVector(std::vector<double> keys, int k, int& outIndex, bool descending) {
    return selectOnCopy(static_cast<int>(keys.size()), keys.data(), k, outIndex, descending, false);
}

double tailMeanOfArray(int n, const double* keys, int k, int& outIndex, bool descending) {
    std::vector<double> copy(keys, keys + n);
    return selectOnCopy(n, copy.data(), k, outIndex, descending, true);
}

double tailMeanOfVector(std::vector<double> keys, int k, int& outIndex, bool descending) {
    return selectOnCopy(static_cast<int>(keys.size()), keys.data(), k, outIndex, descending, true);
}

}  // namespace Corrobane

#include "ZORBELIB/shuffle_order.h"

#include <cstdint>
#include <vector>

#include "ZORBELIB/fatal_error.h"
#include "ZORBELIB/random.h"

namespace Corrobane {

namespace {

// divisors[n] turns a 32-bit output into its bucket among n values as
// boost::random::uniform_int_distribution forms them: buckets of
// floor(2^32 / n) outputs, the quotient by that width taken as
// (divisors[n] * output) >> 64 with divisors[n] = ceil(2^64 / width), exact
// for every 32-bit output. Kept per thread and grown to the largest count
// shuffled, so a shuffle divides nothing.
const std::uint64_t* bucketDivisors(int count) {
    thread_local std::vector<std::uint64_t> divisors;
    const std::size_t size = static_cast<std::size_t>(count) + 1;
    if (divisors.size() < size) {
        std::size_t n = divisors.size();
        divisors.resize(size);
        for (; n < size; ++n) {
            const std::uint64_t width = n < 2 ? 1 : (std::uint64_t{1} << 32) / n;
            divisors[n] = width < 2 ? 0 : ~std::uint64_t{0} / width + 1;
        }
    }
    return divisors.data();
}

// drawRandomInt(lo, hi) for 0 <= lo < hi, with the bucket quotient taken
// through `divisor` (bucketDivisors' entry for hi - lo + 1): the same
// outputs consumed and the same result.
inline int drawStep(int lo, int hi, std::uint64_t divisor) {
    const std::uint32_t range = static_cast<std::uint32_t>(hi - lo);
    for (;;) {
        const std::uint32_t bucket = static_cast<std::uint32_t>((static_cast<unsigned __int128>(divisor) * randomEngine()) >> 64);
        if (bucket > range) continue;
        return withSubstitute(lo + static_cast<int>(bucket), lo, hi);
    }
}

}  // namespace

ShuffleOrder::ShuffleOrder(int count)
    : count(count),
      aux(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)),
      order(allocateOrDie<int>(count, creationFailureLine, creationFailureMessage)) {
    for (int i = 0; i < count; ++i) {
        aux[i] = 0;
        order[i] = i;
    }
}

void shuffleFront(int* items, int count, int settled) {
    if (count <= 1) return;
    const int last = count - 1;
    const int swapped = settled < last ? settled : last;
    const std::uint64_t* divisors = bucketDivisors(count);
    int i = 0;
    for (; i < swapped; ++i) {
        const int j = drawStep(i, last, divisors[count - i]);
        const int held = items[i];
        items[i] = items[j];
        items[j] = held;
    }
    for (; i < last; ++i) drawStep(i, last, divisors[count - i]);
}

void ShuffleOrder::release() {
    delete[] aux;
    delete[] order;
    aux = order = nullptr;
}

}  // namespace Corrobane

/*
 * Holds search records without repeated values and cuts them to the best few by plain linear
 * scans, keeping insertion order throughout.
 */
#include "record_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Tools {

namespace {

// The engine's tolerance below which a violation counts as none.
constexpr double feasibleViolation = 1e-8;

}  // namespace

bool RecordPool::add(const std::vector<double>& record) {
    if (static_cast<long long>(record.size()) != recordLength()) return false;
    // Only words 1..n are compared, and exactly, so a record differing just in id, violation or
    // objective is refused and the earlier one stays.
    for (const std::vector<double>& held : pool)
        if (std::equal(held.begin() + 1, held.begin() + 1 + n, record.begin() + 1)) return false;
    pool.push_back(record);
    return true;
}

bool RecordPool::better(const std::vector<double>& a, const std::vector<double>& b) const {
    const bool aFeasible = a[n + 1] < feasibleViolation;
    const bool bFeasible = b[n + 1] < feasibleViolation;
    if (aFeasible != bFeasible) return aFeasible;
    return aFeasible ? a[n + 2] < b[n + 2] : a[n + 1] < b[n + 1];
}

void RecordPool::keepBest(std::size_t limit) {
    while (pool.size() > limit) {
        auto worst = pool.begin();
        // Ties keep the earlier candidate as worst: feasible objectives 5, 9, 9 with limit 2 lose
        // the first 9.
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (better(*worst, *it)) worst = it;
        pool.erase(worst);
    }
}

double RecordPool::nextId() const {
    double next = 0;
    for (const std::vector<double>& held : pool) next = std::max(next, held[0] + 1);
    return next;
}

long long parseCount(const char* text, long long fallback) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return fallback;
    return value;
}

}  // namespace Tools

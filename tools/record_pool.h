#pragma once

#include <string>
#include <vector>

namespace Tools {

// Records of one coordinated search, as the coordination files hold them:
// word 0 the record id, words 1..n the values, word n+1 the total violation,
// word n+2 the objective (lower is better). The collector and the pruning
// program keep their records here.
class RecordPool {
public:
    // An empty pool for records of n values.
    explicit RecordPool(long long n) : n(n) {}

    // Number of doubles per record.
    long long recordLength() const { return n + 3; }
    // Adds the record unless a record with the same values is already there; returns whether it was added.
    bool add(const std::vector<double>& record);
    // Drops the worst records until at most limit remain; the others keep their order.
    void keepBest(std::size_t limit);
    // The largest record id plus one (0 for an empty pool).
    double nextId() const;
    // The records, in the order they were added.
    const std::vector<std::vector<double>>& records() const { return pool; }

private:
    // True when record a is better than b: feasible before infeasible, then by objective or by violation.
    bool better(const std::vector<double>& a, const std::vector<double>& b) const;

    long long n;
    std::vector<std::vector<double>> pool;
};

// The whole number in text, or fallback when the text is not one.
long long parseCount(const char* text, long long fallback);

}  // namespace Tools

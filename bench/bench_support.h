#pragma once

// Small helpers shared by the benchmark programs: a steady clock and a timed
// loop, the heap in use, a cheap random source for the measured loops and a fixed-width table.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <malloc.h>

namespace bench {

// Seconds on the steady clock.
inline double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Seconds per call of `op`, repeated in batches of 16 for at least `minSeconds`.
template <class Op>
double secondsPerCall(double minSeconds, Op op) {
    long long calls = 0;
    double elapsed = 0;
    const double start = now();
    do {
        for (int k = 0; k < 16; ++k) op();
        calls += 16;
        elapsed = now() - start;
    } while (elapsed < minSeconds);
    return elapsed / static_cast<double>(calls);
}

// Bytes the allocator hands out at present (small blocks and mapped ones).
inline std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// xorshift64*: a few cycles per draw, so the measured loops time the engine.
class FastRandom {
public:
    explicit FastRandom(std::uint64_t seed) : state(seed | 1) {}
    // A uniform 64-bit draw.
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // A uniform index in [0, n).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // A uniform double in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state;
};

// A table printed with columns padded to their widest cell.
class Table {
public:
    explicit Table(std::vector<std::string> header) { rows.push_back(std::move(header)); }
    // Appends one row (as many cells as the header).
    void add(std::vector<std::string> row) { rows.push_back(std::move(row)); }
    // Prints the table in Markdown form.
    void print() const {
        std::vector<std::size_t> width(rows[0].size(), 0);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            printLine(rows[r], width);
            if (r == 0) {
                std::vector<std::string> rule;
                for (std::size_t w : width) rule.push_back(std::string(w, '-'));
                printLine(rule, width);
            }
        }
        std::fflush(stdout);
    }

private:
    static void printLine(const std::vector<std::string>& row, const std::vector<std::size_t>& width) {
        std::printf("|");
        for (std::size_t c = 0; c < row.size(); ++c) std::printf(" %*s |", static_cast<int>(width[c]), row[c].c_str());
        std::printf("\n");
    }

    std::vector<std::vector<std::string>> rows;
};

// x printed with `digits` significant digits, in plain or exponent form.
inline std::string fmt(double x, int digits = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    return text;
}

// x printed with `decimals` digits after the point.
inline std::string fixed(double x, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return text;
}

}  // namespace bench

#pragma once

// A digest of what a search evaluates, for tests that pin or compare the
// steps of seeded searches: a user-defined term that passes its one input
// through adds every value it is asked for to a trace.

#include <cstdint>
#include <cstring>
#include <vector>

#include "api/user_callbacks.h"

namespace testsupport {

// FNV-1a over the bit patterns of what is added, and how many items were.
struct Trace {
    std::uint64_t hash = 14695981039346656037ULL;
    long long items = 0;

    void add(std::uint64_t bits) {
        for (int k = 0; k < 8; ++k) {
            hash ^= (bits >> (8 * k)) & 0xff;
            hash *= 1099511628211ULL;
        }
        ++items;
    }
    void add(double x) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        add(bits);
    }
};

// Passes its one input through and records it.
class Recorder : public Vekton::UserEvalTerm {
public:
    explicit Recorder(Trace& trace) : trace(trace) {}
    double evaluate(std::vector<double> inputs) override {
        trace.add(inputs[0]);
        return inputs[0];
    }
    bool incremental() override { return false; }

private:
    Trace& trace;
};

}  // namespace testsupport

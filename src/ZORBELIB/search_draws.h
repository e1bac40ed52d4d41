#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include "ZORBELIB/index_set.h"
#include "ZORBELIB/random.h"
#include "ZORBELIB/shuffle_order.h"

namespace Corrobane {

// A uniform real in [a, b) from the program's random engine.
inline double drawUniformReal(double a, double b) {
    return boost::random::uniform_real_distribution<double>(a, b)(randomEngine);
}

// One standard normal draw from a fresh engine seeded with drawRandomInt(1, 100000).
inline double drawStandardNormal() {
    boost::random::mt19937 local(static_cast<std::uint32_t>(drawRandomInt(1, 100000)));
    return boost::random::normal_distribution<double>(0.0, 1.0)(local);
}

// drawRandomInt over whole-number bounds held as doubles, clamped to the int range first.
inline int drawWholeNumber(double a, double b) {
    auto toInt = [](double x) {
        return static_cast<int>(std::min(std::max(x, static_cast<double>(INT_MIN)), static_cast<double>(INT_MAX)));
    };
    return drawRandomInt(toInt(a), toInt(b));
}

// A whole number in [lower, upper] other than `held`, each as likely: a
// draw over [lower, upper - 1] (clamped to the int range first) whose values
// from `held` up move up by one. The move is made in 64 bits, so the draw of
// INT_MAX gives 2^31.
inline std::int64_t drawOtherWholeNumber(double lower, double upper, double held) {
    std::int64_t drawn = drawWholeNumber(std::round(lower), std::round(upper) - 1);
    if (static_cast<double>(drawn) >= held) ++drawn;
    return drawn;
}

// Fills `order` with the members of `set` (its capacity must suffice) and shuffles them.
inline void shuffleMembers(ShuffleOrder& order, const IndexSet& set) {
    order.count = set.count;
    std::copy(set.items(), set.items() + set.count, order.order);
    order.shuffle();
}

}  // namespace Corrobane

#pragma once

#include "stochastic/extremes.h"

namespace Vekton_Impl {

// The smallest active input (the double 1e20 over none); see ExtremeTerm.
class MinTerm : public ExtremeTerm<Smallest, false> {
public:
    using ExtremeTerm::ExtremeTerm;
    // The smallest value over the futures, the double 1e20 for none; undefined when any is.
    static DataStructures::Value reduceFutures(const FutureValues& values) { return reduce(values); }
};

}  // namespace Vekton_Impl

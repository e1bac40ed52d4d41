/*
 * Collects values over the futures; the stochastic flag decides whether later ones are kept or
 * dropped.
 */
#include "core/future_values.h"

namespace Vekton_Impl {

void FutureValues::add(const DataStructures::Value& v) {
    if (!stochastic && !values.empty()) return;
    values.push_back(v);
}

void FutureValues::add(double x) { add(DataStructures::Value(x, 0)); }

void FutureValues::addEach(const DataStructures::Value* first, long count) {
    // Returns before first is read, so a count of 0 needs no valid pointer.
    if (count <= 0) return;
    if (!stochastic) {
        // Goes through add, which drops the value when one is already held.
        add(*first);
        return;
    }
    values.append(first, static_cast<std::size_t>(count));
}

bool FutureValues::anyUndefined() const {
    if (values.holdsDoubles()) return false;
    for (const DataStructures::Value& v : values)
        if (v.undefined != 0) return true;
    return false;
}

}  // namespace Vekton_Impl

#include "core/future_values.h"

namespace Vekton_Impl {

void FutureValues::add(const DataStructures::Value& v) {
    if (!stochastic && !values.empty()) return;
    values.push_back(v);
}

void FutureValues::add(double x) { add(DataStructures::Value(x, 0)); }

void FutureValues::addEach(const DataStructures::Value* first, long count) {
    if (count <= 0) return;
    if (!stochastic) {
        add(*first);
        return;
    }
    values.insert(values.end(), first, first + count);
}

}  // namespace Vekton_Impl

#include "core/future_values.h"

namespace Vekton_Impl {

void FutureValues::add(const DataStructures::Value& v) {
    if (!stochastic && !values.empty()) return;
    values.push_back(v);
}

void FutureValues::add(double x) { add(DataStructures::Value(x, 0)); }

}  // namespace Vekton_Impl

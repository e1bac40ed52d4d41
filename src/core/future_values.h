#pragma once

#include "core/store_values.h"
#include "core/value.h"

namespace Vekton_Impl {

// One value per future of a recorded term, in future order. A list that is
// not stochastic keeps only its first value.
struct FutureValues {
    // Appends a copy of v unless the list is not stochastic and has a value.
    void add(const DataStructures::Value& v);
    // The same with the defined double x.
    void add(double x);
    // Appends copies of the `count` values from `first` on, as `count` adds of them in order would.
    void addEach(const DataStructures::Value* first, long count);
    // True when a future's value is undefined: a statistic that picks,
    // ranks or counts the values over the futures is then undefined.
    bool anyUndefined() const;

    StoreValues values;
    int layer = 0;            // the layer on which the list is used
    bool stochastic = false;  // one value per future
};

}  // namespace Vekton_Impl

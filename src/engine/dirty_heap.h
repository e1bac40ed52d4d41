#pragma once

#include "ZORBELIB/indexed_heap.h"

namespace Vekton_Impl {

// Composites waiting for re-evaluation: the library's keyed heap with the
// composite id as item and its depth as integer key. Equal depths leave in
// the order the sift rules give, so evaluation order at one depth is fixed.
using DirtyHeap = Corrobane::KeyedHeap<int>;

}  // namespace Vekton_Impl

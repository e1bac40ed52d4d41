#pragma once

#include "api/handle.h"

namespace Vekton_Impl {
class IntervalConditionWrapper;
class SwitchConditionWrapper;
}  // namespace Vekton_Impl

namespace Vekton {

// The public handle of a switch condition: Python's SwitchCondition.
class SwitchCondition : public Handle<Vekton_Impl::SwitchConditionWrapper> {
public:
    using Handle::Handle;
};

// The public handle of an interval condition: Python's IntervalCondition.
class IntervalCondition : public Handle<Vekton_Impl::IntervalConditionWrapper> {
public:
    using Handle::Handle;
};

}  // namespace Vekton

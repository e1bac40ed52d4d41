#pragma once

#include "core/env_object.h"

namespace Vekton_Impl {

// An object with a place in the evaluation graph: every term and composite,
// and the structures whose dependents must lie above them. Made with depth
// and layer -1; a leaf raises both to at least 0 and a composite above its
// inputs.
class GraphNode : public EnvObject {
public:
    int depth = -1;  // a composite is deeper than each of its inputs
    int layer = -1;  // evaluation stage
};

}  // namespace Vekton_Impl

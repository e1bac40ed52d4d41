#include "core/env_object.h"

#include "engine/env.h"

namespace Vekton_Impl {

EnvObject::~EnvObject() {
    if (env != nullptr) env->forgetBuilt(this);
}

}  // namespace Vekton_Impl

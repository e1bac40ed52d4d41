#include "core/function.h"

#include "core/composite_term.h"

namespace Vekton_Impl {

Function::Function(Env* env, std::vector<Term*> in) : Composite(env, std::move(in), DataStructures::Value(), true) {
    deterministic = allDeterministic(inputs);
}

}  // namespace Vekton_Impl

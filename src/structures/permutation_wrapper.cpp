/*
 * Stores the three handle lists of a permutation by moving them in, then registers the wrapper
 * with its environment; the lists are neither checked nor changed here.
 */
#include "structures/permutation_wrapper.h"

#include <utility>

#include "engine/env.h"

namespace Vekton_Impl {

EfficientPermutationWrapper::EfficientPermutationWrapper(Env* e, std::vector<TermWrapper*> p,
                                                         std::vector<TermWrapper*> i, std::vector<TermWrapper*> v)
    : permutation(std::move(p)), inverse(std::move(i)), variables(std::move(v)) {
    setEnv(e);
}

void EfficientPermutationWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

}  // namespace Vekton_Impl

#pragma once

#include <vector>

#include "core/env_object.h"

namespace Vekton_Impl {

class TermWrapper;

// The handle of a permutation of n positions. For n >= 2 `permutation` and
// `variables` hold the same n position variables (entry i: the element at
// position i) and `inverse` the n element terms (entry e: the position of
// element e); for n = 1 both lists hold the constant 0 and there is no
// variable; for n <= 0 all three are empty. Owns none of the handles.
class EfficientPermutationWrapper : public EnvObject {
public:
    // A handle over the three lists, appended to env's handle list.
    EfficientPermutationWrapper(Env* env, std::vector<TermWrapper*> permutation, std::vector<TermWrapper*> inverse,
                                std::vector<TermWrapper*> variables);
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* env) override;

    std::vector<TermWrapper*> permutation;  // the element at each position
    std::vector<TermWrapper*> inverse;      // the position of each element
    std::vector<TermWrapper*> variables;    // the decision variables behind them
};

}  // namespace Vekton_Impl

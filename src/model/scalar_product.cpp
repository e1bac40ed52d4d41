/*
 * Builds a ScalarProduct over the handles' terms in this environment and again for each scenario
 * copy, with inputsRuleCopies setting how many copies there are.
 */
#include "model/frame.h"
#include "stochastic/scalar_product.h"

namespace Vekton_Impl {

TermWrapper* Env::scalarProduct(const std::vector<TermWrapper*>& handles) {
    return buildMirrored(this, handles, inputsRuleCopies(*this, handles),
                         [](Env* target, const std::vector<Term*>& terms) -> Term* {
                             return new ScalarProduct(target, terms);
                         });
}

}  // namespace Vekton_Impl

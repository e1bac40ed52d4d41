/*
 * Builds an IfTerm over the handles through buildMirrored, with one scenario copy when every input
 * is deterministic, else one per slot.
 */
#include <vector>

#include "model/frame.h"
#include "structures/if_then_else.h"

namespace Vekton_Impl {

TermWrapper* Env::if_(const std::vector<TermWrapper*>& handles) {
    return buildMirrored(this, handles, inputsRuleCopies(*this, handles),
                         [](Env* target, const std::vector<Term*>& terms) -> Term* {
                             return new IfTerm(target, terms);
                         });
}

}  // namespace Vekton_Impl

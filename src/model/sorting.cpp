/*
 * Makes sorting structures over a list of handles, mirrored in the scenario environment and
 * returned behind a SortingWrapper. The factories differ in the structure they choose, and only
 * ExtremeSorting also takes k and a direction.
 */
#include <vector>

#include "model/frame.h"
#include "structures/sorting_term.h"
#include "structures/sorting_wrapper.h"

namespace Vekton_Impl {

SortingWrapper* Env::intSorting(const std::vector<TermWrapper*>& handles) {
    return buildMirroredStructure<LongSorting, SortingWrapper>(*this, handles);
}

SortingWrapper* Env::floatSorting(const std::vector<TermWrapper*>& handles) {
    return buildMirroredStructure<DoubleSorting, SortingWrapper>(*this, handles);
}

SortingWrapper* Env::partialSorting(const std::vector<TermWrapper*>& handles, int k, bool maximize) {
    return buildMirroredStructure<ExtremeSorting, SortingWrapper>(*this, handles, k, maximize);
}

}  // namespace Vekton_Impl

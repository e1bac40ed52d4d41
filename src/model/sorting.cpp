#include <vector>

#include "model/frame.h"
#include "structures/sorting_term.h"
#include "structures/sorting_wrapper.h"

namespace Vekton_Impl {

namespace {

// A sorting of class S over the handles' main terms, one copy per scenario
// slot (one shared copy over deterministic inputs), and their handle.
template <class S, class... Parameters>
SortingWrapper* makeSorting(Env& env, const std::vector<TermWrapper*>& handles, Parameters... parameters) {
    FactoryScope scope(env);
    auto* main = new S(&env, mainTerms(handles), parameters...);
    std::vector<S*> copies;
    if (Env* scenario = env.scenarioEnv.get()) {
        const int n = inputsRuleCopies(env, handles);
        for (int j = 0; j < n; ++j)
            copies.push_back(new S(scenario, slotTerms(handles, static_cast<std::size_t>(j)), parameters...));
    }
    auto* wrapper = new SortingWrapper(&env, main, std::move(copies));
    scope.commit();
    return wrapper;
}

}  // namespace

SortingWrapper* Env::intSorting(const std::vector<TermWrapper*>& handles) {
    return makeSorting<LongSorting>(*this, handles);
}

SortingWrapper* Env::floatSorting(const std::vector<TermWrapper*>& handles) {
    return makeSorting<DoubleSorting>(*this, handles);
}

SortingWrapper* Env::partialSorting(const std::vector<TermWrapper*>& handles, int k, bool maximize) {
    return makeSorting<ExtremeSorting>(*this, handles, k, maximize);
}

}  // namespace Vekton_Impl

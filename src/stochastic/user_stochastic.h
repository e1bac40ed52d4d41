#pragma once

#include <vector>

#include "core/function.h"
#include "core/value.h"

namespace Vekton {
class UserStochTerm;
class UserStochVector;
}  // namespace Vekton

namespace Vekton_Impl {

class MutableData;

// Samples drawn by a user sampler from the values of deterministic feature
// terms: `sampleCount` samples of `dimension` components, drawn again
// whenever a feature changes (and only then). In the environment the samples
// go to one stochastic store per component, which the data terms one layer
// up replay future by future; in the scenario environment they go to
// sampleCount x dimension output terms, one row per scenario slot. The term
// has no value of its own. A sampler result of the wrong length is refused
// before any sample is written.
template <class Sampler>
class UserStochasticData : public Function {
public:
    // Over the features, sampling into the stores (one per component) or,
    // with no stores, into outputs made by initialize.
    UserStochasticData(Env* env, std::vector<Term*> features, Sampler* sampler, int sampleCount, int dimension,
                       std::vector<int> stores);

    // Ends the process when a feature is not deterministic; makes the
    // outputs of a term without stores; draws the first samples.
    DataStructures::Value initialize();
    // Draws again: the term is evaluated only when a feature changed.
    DataStructures::Value evaluate(bool full) override;
    // Calls the sampler with the feature values and writes its samples.
    DataStructures::Value evaluateFull() override;
    // Keeps the samples: they depend on the features alone, and a changed
    // feature has drawn them anew already.
    void refresh() override {}
    // Draws again: the features may have moved back since the last draw.
    void recompute() override { evaluateFull(); }
    // Every output and every store reads undefined.
    void loseValues(LostValues& lost) override;

    Sampler* sampler;                               // borrowed; kept alive by its owner until the environment ends
    int sampleCount;                                // N in the environment, S in the scenario environment
    int dimension;                                  // components per sample
    std::vector<int> stores;                        // per component, its store; empty in the scenario environment
    std::vector<std::vector<MutableData*>> outputs;  // per slot, one term per component; empty with stores
    DataStructures::Value placeholder;               // Boolean false: the term has no value
};

// One double per future, from a UserStochTerm.
using UserDefinedStochasticTerm = UserStochasticData<Vekton::UserStochTerm>;
// One row of components per future, from a UserStochVector.
using UserDefinedStochasticVector = UserStochasticData<Vekton::UserStochVector>;

}  // namespace Vekton_Impl

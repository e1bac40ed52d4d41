// Factories of the random data that user samplers draw from deterministic
// features. The samples of the environment go to one store per component on
// the layer above the features, replayed by one data term per component; the
// scenario environment holds a second sampling term over the features'
// copies whose outputs, one row per slot, are the handles' scenario terms.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "api/user_callbacks.h"
#include "core/future_values.h"
#include "core/mutable_data.h"
#include "model/frame.h"
#include "stochastic/user_stochastic.h"

namespace Vekton_Impl {

namespace {

// `dimension` handles over the samples of the sampler; refuses a
// deterministic environment and a stochastic feature (with `notUniqueText`)
// before anything is made.
template <class Sampler>
std::vector<TermWrapper*> userStochastic(Env* env, const std::vector<TermWrapper*>& features, Sampler* sampler,
                                         int dimension, const char* notUniqueText) {
    if (env->scenarioEnv == nullptr) throw std::runtime_error("Creating random data for non-stochastic environment!\n");
    int layer = 0;
    for (const TermWrapper* feature : features) {
        if (feature->varies()) throw std::runtime_error(notUniqueText);
        layer = std::max(layer, feature->main->layer);
    }
    const int dataLayer = layer + 1;
    FactoryScope scope(*env);
    std::vector<TermWrapper*> handles;
    for (int c = 0; c < dimension; ++c) handles.push_back(new TermWrapper(env));
    env->raiseLayerCount(dataLayer + 1);
    std::vector<int> stores;
    for (int c = 0; c < dimension; ++c) {
        stores.push_back(static_cast<int>(env->stochasticStores.size()));
        FutureValues store;
        store.values.push_back(DataStructures::Value(0LL, 0));
        store.layer = dataLayer;
        store.stochastic = env->futureCount > 1;
        env->stochasticStores.push_back(std::move(store));
        env->recordUndo([env] { env->stochasticStores.pop_back(); });
    }
    auto* term = new UserStochasticData<Sampler>(env, mainTerms(features), sampler, env->futureCount, dimension, stores);
    term->initialize();
    for (int c = 0; c < dimension; ++c) {
        const int dataIndex = static_cast<int>(env->dataTerms.size());
        auto* data = new MutableData(env, 0, dataLayer, DataStructures::Value(0LL, 0));
        data->deterministic = false;
        handles[c]->main = data;
        env->loadPairs[dataLayer].emplace_back(dataIndex, stores[c]);
        env->recordUndo([env, dataLayer] { env->loadPairs[dataLayer].pop_back(); });
    }
    auto* copy = new UserStochasticData<Sampler>(env->scenarioEnv.get(), slotTerms(features, 0), sampler,
                                                 env->sampledCount, dimension, {});
    copy->initialize();
    for (const std::vector<MutableData*>& row : copy->outputs)
        for (int c = 0; c < dimension; ++c) handles[c]->scenarioTerms.push_back(row[c]);
    scope.commit();
    return handles;
}

}  // namespace

TermWrapper* Env::userDefinedStochasticTerm(const std::vector<TermWrapper*>& features, Vekton::UserStochTerm* sampler) {
    return userStochastic(this, features, sampler, 1,
                          "Error when creating user defined stochastic term!\nInput term is not unique for all "
                          "futures\n")[0];
}

std::vector<TermWrapper*> Env::userDefinedStochasticVector(const std::vector<TermWrapper*>& features,
                                                           Vekton::UserStochVector* sampler, int dimension) {
    return userStochastic(this, features, sampler, dimension,
                          "Error when creating user defined stochastic vector!\nInput term is not unique for all "
                          "futures\n");
}

}  // namespace Vekton_Impl

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/indicator.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "model/frame.h"
#include "structures/partition.h"

namespace Vekton_Impl {

namespace {

// The partition in env and its twin in the scenario environment, the
// handle, one handle per item and one categorical record per item; item i
// starts in set initialSets[i] when given. The initial sets are checked in
// full before anything is made, so a refused call leaves no trace.
PartitionWrapper* makePartition(Env& env, int sets, int items, const std::vector<int>* initialSets) {
    if (initialSets != nullptr) {
        if (initialSets->size() != static_cast<std::size_t>(items))
            throw std::runtime_error(
                "Error in Partition Initialization!\nNumber of initial values must match number of items\n");
        for (int v : *initialSets)
            if (v < 0 || v >= sets)
                throw std::runtime_error(
                    "Error in Partition Initialization!\nInitial values must be in [0,numberPartitions-1] or "
                    "[0,numberPackings]\n");
    }
    FactoryScope scope(env);
    auto* main = new Partition(&env, sets, items);
    Partition* twin = nullptr;
    if (Env* scenario = env.scenarioEnv.get()) twin = new Partition(scenario, sets, items);
    auto* wrapper = new PartitionWrapper(&env, main, twin);
    const std::vector<TermWrapper*> handles = wrapper->getVariables();
    for (std::size_t j = 0; j < handles.size(); ++j) {
        env.addSearchVariable(new ZorbeVariable(&env, handles[j], categoricalKind, 0, sets - 1.0),
                              main->itemVariables[j]);
        if (initialSets != nullptr) {
            const double v = (*initialSets)[j];
            main->itemVariables[j]->resetValue(v);
            if (twin != nullptr) twin->itemVariables[j]->resetValue(v);
        }
    }
    scope.commit();
    return wrapper;
}

}  // namespace

PartitionWrapper* Env::partition(int sets, int items) { return makePartition(*this, sets, items, nullptr); }

PartitionWrapper* Env::partition(int sets, int items, const std::vector<int>& initialSets) {
    return makePartition(*this, sets, items, &initialSets);
}

TermWrapper* Env::bool_(PartitionWrapper* partition, int item, int set) {
    FactoryScope scope(*this);
    auto* handle = new TermWrapper(this);
    handle->main = new Boolean(this, partition->main, item, set);
    if (Env* scenario = scenarioEnv.get())
        handle->scenarioTerms.push_back(new Boolean(scenario, partition->twin, item, set));
    scope.commit();
    return handle;
}

}  // namespace Vekton_Impl

/*
 * Builds the variables, constants and switch conditions that model assigning items to sets, and
 * the handle that exposes the item variables. The constructor registers the partition with the
 * environment before creating these terms, then ties each item's variable to the shared set
 * constants through one condition. The handle later pairs each variable with its scenario twin by
 * item index.
 */
#include "structures/partition.h"

#include <algorithm>
#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/constant_data.h"
#include "core/variable_term.h"
#include "engine/env.h"
#include "structures/grouping_switch_conditional.h"

namespace Vekton_Impl {

Partition::Partition(Env* e, int g, int n) : setCount(g), itemCount(n) {
    // The checks come first, so that a refused partition never joins the
    // environment's handle list.
    if (n < 1) throw std::runtime_error("Error in Partition Initialization!\nNumber of items must be at least 1\n");
    if (g < 2) throw std::runtime_error("Decision variable declared with no range for making decisions\n");
    depth = 3;
    layer = 0;
    setEnv(e);
    itemVariables.reserve(static_cast<std::size_t>(n));
    // The upper bound is inclusive: g = 4 gives the values 0 to 3.
    for (int i = 0; i < n; ++i) itemVariables.push_back(new VariableTerm(e, categoricalKind, 0, g - 1.0));
    setConstants.reserve(static_cast<std::size_t>(g));
    for (int j = 0; j < g; ++j) setConstants.push_back(new ConstantData(e, DataStructures::Value(j, 0)));
    conditions.reserve(static_cast<std::size_t>(n));
    for (VariableTerm* item : itemVariables) {
        // The item variable comes first, then the constants in set order, so with g = 4 each
        // condition gets five terms and case j matches constant j.
        std::vector<Term*> terms{item};
        terms.insert(terms.end(), setConstants.begin(), setConstants.end());
        conditions.push_back(new MapIntSwitchConditional(e, std::move(terms), g));
    }
}

void Partition::setEnv(Env* e) {
    env = e;
    depth = std::max(depth, 3);
    layer = std::max(layer, 0);
    env->addWrapper(this);
}

PartitionWrapper::PartitionWrapper(Env* e, Partition* m) : PartitionWrapper(e, m, nullptr) {}

PartitionWrapper::PartitionWrapper(Env* e, Partition* m, Partition* t) : main(m), twin(t) { setEnv(e); }

void PartitionWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

std::vector<TermWrapper*> PartitionWrapper::getVariables() const {
    std::vector<TermWrapper*> handles;
    handles.reserve(main->itemVariables.size());
    for (std::size_t i = 0; i < main->itemVariables.size(); ++i) {
        auto* handle = new TermWrapper(env);
        handle->main = main->itemVariables[i];
        // Both partitions are indexed alike, so the twin needs at least as many items as main.
        if (twin != nullptr) handle->scenarioTerms.push_back(twin->itemVariables[i]);
        handles.push_back(handle);
    }
    return handles;
}

}  // namespace Vekton_Impl

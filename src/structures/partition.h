#pragma once

#include <vector>

#include "core/graph_node.h"

namespace Vekton_Impl {

class ConstantData;
class MapIntSwitchConditional;
class TermWrapper;
class VariableTerm;

// An assignment of n items to g sets: item i has a categorical decision
// variable on [0, g-1] (its set) and a switch condition over [that variable,
// the constants 0 .. g-1], whose case j holds while item i lies in set j.
// Conditioned aggregations and indicators over set j register their row for
// item i with condition i and case j. The partition owns only its arrays;
// the variables, constants and conditions belong to the environment.
class Partition : public GraphNode {
public:
    // Builds the items, set constants and conditions in env; refuses fewer
    // than one item, and fewer than two sets, before anything is made.
    Partition(Env* env, int setCount, int itemCount);
    // Stores env, keeps depth at least 3 and layer at least 0, and appends
    // the partition to env's handle list.
    void setEnv(Env* env) override;

    int setCount;                                       // g, the number of sets
    int itemCount;                                      // n, the number of items
    std::vector<MapIntSwitchConditional*> conditions;  // condition of each item
    std::vector<ConstantData*> setConstants;           // the integers 0 .. g-1
    std::vector<VariableTerm*> itemVariables;          // set of each item
};

// The handle of a partition: the partition and its twin in the scenario
// environment (null without one). Owns neither.
class PartitionWrapper : public EnvObject {
public:
    // A handle over a partition without a twin, appended to env's handle list.
    PartitionWrapper(Env* env, Partition* main);
    // A handle over a partition and its twin, appended to env's handle list.
    PartitionWrapper(Env* env, Partition* main, Partition* twin);
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* env) override;
    // New term handles, one per item: the item variable and its twin's.
    std::vector<TermWrapper*> getVariables() const;

    Partition* main;  // the partition in the handle's environment
    Partition* twin;  // its twin in the scenario environment, or null
};

}  // namespace Vekton_Impl

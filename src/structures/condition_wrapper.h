#pragma once

#include <utility>
#include <vector>

#include "core/env_object.h"
#include "engine/env.h"

namespace Vekton_Impl {

class IntervalConditional;
class SwitchConditional;

// The handle of a condition: the condition in its environment and its
// copies in the scenario environment (one per scenario slot, or one shared;
// none without a scenario environment). The environment owns the handle and,
// as composites, the conditions; the handle owns neither.
template <class Condition>
class ConditionWrapper : public EnvObject {
public:
    // Registers the handle in env's handle list.
    ConditionWrapper(Env* env, Condition* main, std::vector<Condition*> copies)
        : condition(main), scenarioConditions(std::move(copies)) {
        setEnv(env);
    }
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* e) override {
        env = e;
        env->addWrapper(this);
    }

    Condition* condition;                       // the condition in the handle's environment
    std::vector<Condition*> scenarioConditions;  // its copies in the scenario environment
};

// The handle behind a Python SwitchCondition.
class SwitchConditionWrapper : public ConditionWrapper<SwitchConditional> {
public:
    using ConditionWrapper::ConditionWrapper;
};

// The handle behind a Python IntervalCondition.
class IntervalConditionWrapper : public ConditionWrapper<IntervalConditional> {
public:
    using ConditionWrapper::ConditionWrapper;
};

}  // namespace Vekton_Impl

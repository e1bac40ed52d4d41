/*
 * Holds the texts thrown for stale and empty handles, and the guards that throw while an
 * environment is busy.
 */
#include "api/env_link.h"

#include "engine/env.h"

namespace Vekton_Impl {

const char* const environmentEndedText = "Environment has been ended!\n";
const char* const termEmptyText = "Term is empty!\n";

void requireIdle(const Env& env) {
    // Tested first, so a callback inside a running solve gets this text.
    if (env.solving()) throw std::runtime_error("An environment cannot be ended or solved while it is being solved!\n");
    if (env.inUserCall())
        throw std::runtime_error("An environment cannot be ended or solved from inside one of its callbacks!\n");
}

void requireModelOpen(const Env& env) {
    if (env.solving())
        throw std::runtime_error("Decision variables cannot be added while the environment is being solved!\n");
}

}  // namespace Vekton_Impl

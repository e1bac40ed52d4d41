#pragma once

#include <cstdint>
#include <vector>

#include "core/env_object.h"

namespace Vekton_Impl {

class Term;

// The handle of one modelled quantity: its term in the environment that made
// it and that term's copies in the scenario environment (none without one;
// one shared copy for a quantity equal in every future; else one per
// scenario slot, in slot order). The environment owns the handle; the handle
// owns no term.
class TermWrapper : public EnvObject {
public:
    // An empty handle registered in env's handle list.
    explicit TermWrapper(Env* env);
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* env) override;
    // The term standing for this handle in scenario slot j.
    Term* scenarioTerm(std::uint64_t j) const;
    // The main term's current value as a double; ends the process when the
    // handle is empty.
    double getValue() const;

    Term* main = nullptr;              // the term in the handle's environment
    std::vector<Term*> scenarioTerms;  // copies in the scenario environment
};

}  // namespace Vekton_Impl

#pragma once

#include "core/term.h"

namespace Vekton_Impl {

class TermWrapper;

// Stands for the term of another handle and can be re-pointed. Its value is
// no number of its own: `previous` stays 0, and every re-pointing to another
// handle makes `current` 1, so each one reaches the dependents, which then
// read the new target.
class ReferenceTerm : public BaseTerm {
public:
    // Attaches to env (when given); lies one deeper than targetDepth.
    ReferenceTerm(Env* env, int targetDepth, int layer, TermWrapper* target);
    // Attaches and appends to the environment's data terms.
    void setEnv(Env* env) override;
    // Re-points to t; a different target notifies every dependent.
    void setTarget(TermWrapper* t);

    TermWrapper* target = nullptr;          // the handle stood for
    TermWrapper* previousTarget = nullptr;  // the target before the last re-pointing
};

}  // namespace Vekton_Impl

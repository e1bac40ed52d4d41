#pragma once

#include <vector>

#include "core/composite.h"

namespace Vekton_Impl {

class MutableData;

// A composite without a value of its own: a multi-output node whose results
// are separate leaves that it sets when it evaluates. Its term part keeps
// the integer 0 and only says whether the function is deterministic.
class Function : public Composite {
public:
    // Registers with every input; deterministic when every input is.
    Function(Env* env, std::vector<Term*> inputs);
    // A function tells through its result leaves or its rows, not its consumers.
    bool keepsItsLinks() const override { return false; }

protected:
    // Appends `leaves` to `out` (see resultLeaves).
    static void appendLeaves(const std::vector<MutableData*>& leaves, std::vector<Term*>& out);
};

}  // namespace Vekton_Impl

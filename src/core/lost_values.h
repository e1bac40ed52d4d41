#pragma once

#include <unordered_set>
#include <vector>

#include "core/term.h"

namespace Vekton_Impl {

// What failed recomputations leave without a value at the assignment: the
// composites that failed and every term that reads one of them, however
// indirectly (through a condition's rows, a function's results, a copy on a
// higher layer or a stochastic store), and the stores filled from them.
struct LostValues {
    // True when t has no value.
    bool has(const Term* t) const { return terms.count(t) != 0; }
    // t has no value: it reads undefined (as its last value did) and what reads it is lost too.
    void lose(Term* t) {
        t->current.undefined = 1;
        t->previous = t->current;
        terms.insert(t);
    }
    // Each term of `ts` has no value.
    template <class Terms>
    void loseEach(const Terms& ts) {
        for (Term* t : ts) lose(t);
    }

    std::unordered_set<const Term*> terms;  // the terms without a value
    std::vector<char> stores;               // by store index: filled from a term without a value
};

}  // namespace Vekton_Impl

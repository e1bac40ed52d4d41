#pragma once

#include "core/value.h"

namespace Vekton_Impl {

class Env;
class Term;

// Relation of a constraint; the last two compare a term with a settable
// bound (term <= bound, bound <= term).
enum class RelationType { leq = 0, eq = 1, geq = 2, neq = 3, lt = 4, gt = 5, leqBound = 6, geqBound = 7 };

// Builds the violation term of a constraint: 0 while it holds, at least 3
// (1 for the bound scores) when it does not. The terms it makes belong to
// the environment.
class ConstraintSpec {
public:
    // The violation of `left relation right` for the relations leq, eq and
    // neq; the others are these over sides turned round or tightened (see
    // Env::makeRelation).
    ConstraintSpec(Env* env, Term* left, Term* right, int relation);
    // The bound score of `term` against a new mutable bound holding `bound`
    // (relation 6: term below the bound, 7: above it).
    ConstraintSpec(Env* env, Term* term, int relation, const DataStructures::Value& bound);

    Env* env;
    Term* left;
    Term* right;  // for the bound form, the mutable datum holding the bound
    int relation;  // a RelationType code
    DataStructures::Value bound;
    Term* result;  // the violation term built
};

}  // namespace Vekton_Impl

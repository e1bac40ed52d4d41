/*
 * Turns a relation between two terms, or between a term and a number, into one Binary term that
 * scores its violation. The relation code picks the opcode and the order of the sides, and the
 * built term is left in result; a code that the chosen constructor does not handle throws.
 */
#include "core/constraint_spec.h"

#include <stdexcept>
#include <string>

#include "core/binary.h"
#include "core/mutable_data.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

namespace {

// Opcodes of the measures this builder uses.
constexpr int violationLeqOpcode = 16;
constexpr int violationNeqOpcode = 17;
constexpr int violationEqOpcode = 18;
constexpr int boundScoreOpcode = 19;

std::runtime_error internalError(int code) {
    return std::runtime_error("Internal Vekton Error - Please report error code " + std::to_string(code) + " to " +
                              supportContact + "!\n");
}

}  // namespace

ConstraintSpec::ConstraintSpec(Env* e, Term* a, Term* b, int rel)
    : env(e), left(a), right(b), relation(rel), bound(), result(nullptr) {
    switch (static_cast<RelationType>(relation)) {
    case RelationType::leq: result = new Binary(env, violationLeqOpcode, left, right); break;
    case RelationType::eq: result = new Binary(env, violationEqOpcode, left, right); break;
    case RelationType::neq: result = new Binary(env, violationNeqOpcode, left, right); break;
    // geq, lt, gt and both bound codes end here: relation 2 with two terms throws code 1100.
    default: throw internalError(1100);
    }
}

ConstraintSpec::ConstraintSpec(Env* e, Term* term, int rel, const DataStructures::Value& v)
    : env(e), left(term), right(nullptr), relation(rel), bound(v), result(nullptr) {
    const auto r = static_cast<RelationType>(relation);
    // Checked before the datum is made, so a refused relation creates no terms.
    if (r != RelationType::leqBound && r != RelationType::geqBound) throw internalError(1101);
    right = new MutableData(env, 0, 0, bound);
    // One opcode serves both directions by swapping the sides: relation 6 scores (term, bound),
    // relation 7 scores (bound, term).
    result = r == RelationType::leqBound ? new Binary(env, boundScoreOpcode, left, right)
                                    : new Binary(env, boundScoreOpcode, right, left);
}

}  // namespace Vekton_Impl

#include <stdexcept>
#include <string>
#include <vector>

#include "api/aggregator_type.h"
#include "core/constraint_spec.h"
#include "core/term.h"
#include "model/frame.h"

namespace Vekton_Impl {

namespace {

constexpr int code(RelationType r) { return static_cast<int>(r); }

// How much a strict relation is tightened.
constexpr double strictMargin = 3e-7;

// The opcode of the difference of two terms.
constexpr int differenceOpcode = 0;

// Combining constraints needs one value per constraint in every future.
void requireDeterministic(const std::vector<TermWrapper*>& constraints, const char* message) {
    for (const TermWrapper* c : constraints)
        if (c->varies()) throw std::runtime_error(message);
}

}  // namespace

TermWrapper* Env::makeRelation(int relation, TermWrapper* left, TermWrapper* right) {
    // The violation term reads the two handles it is built over as they are,
    // so that a column of scenario slots mirrors it input by input: a
    // relation the other way round turns its sides, and a strict one reads
    // the tightened side as a handle of its own.
    switch (static_cast<RelationType>(relation)) {
    case RelationType::geq: return makeRelation(code(RelationType::leq), right, left);
    case RelationType::gt: return makeRelation(code(RelationType::lt), right, left);
    case RelationType::lt: {
        FactoryScope scope(*this);
        TermWrapper* tightened =
                TermWrapper::makeBinaryConstRight(differenceOpcode, right, DataStructures::Value(strictMargin, 0));
        TermWrapper* made = makeRelation(code(RelationType::leq), left, tightened);
        scope.commit();
        return made;
    }
    default: break;
    }
    const std::vector<TermWrapper*> sides{left, right};
    return buildMirrored(this, sides, inputsRuleCopies(*this, sides),
                         [relation](Env* target, const std::vector<Term*>& terms) {
                             return ConstraintSpec(target, terms[0], terms[1], relation).result;
                         });
}

void Env::enforce(TermWrapper* constraint, const std::string& name) {
    if (!name.empty()) constraintNames.give(constraints.size(), name);
    constraints.push_back(constraint);
}

void Env::enforceLeq(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::leq), left, right), name);
}

void Env::enforceLt(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::lt), left, right), name);
}

void Env::enforceGeq(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::geq), left, right), name);
}

void Env::enforceGt(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::gt), left, right), name);
}

void Env::enforceEq(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::eq), left, right), name);
}

void Env::enforceNeq(TermWrapper* left, TermWrapper* right, const std::string& name) {
    enforce(makeRelation(code(RelationType::neq), left, right), name);
}

TermWrapper* Env::and_(const std::vector<TermWrapper*>& constraints) {
    requireDeterministic(constraints, "Error in Env::and_: All constraints must be deterministc!\n");
    return aggregate(Vekton::Sum, constraints);
}

TermWrapper* Env::or_(const std::vector<TermWrapper*>& constraints) {
    requireDeterministic(constraints, "Error in Env::or_: All constraints must be deterministc!\n");
    return aggregate(Vekton::Min, constraints);
}

}  // namespace Vekton_Impl

#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ZORBELIB/compact_list.h"
#include "core/env_object.h"

namespace DataStructures {
class Value;
}

namespace Vekton_Impl {

class Term;

// The handle of one modelled quantity: its term in the environment that made
// it and what stands for it in the scenario environment (nothing without
// one; one shared copy for a quantity equal in every future; else a column
// holding every scenario slot's value, or one copy per slot, in slot order).
// A column is the one scenario term of its handle, told apart from a shared
// copy by holding the slots (Term::slots), so that a handle takes no more
// than its two pointers. A column's slots are read by terms standing for
// single slots, made on demand. The environment owns the handle; the handle
// owns no term.
class TermWrapper : public EnvObject {
public:
    // An empty handle registered in env's handle list.
    explicit TermWrapper(Env* env);
    // A handle of `main` and its scenario terms that no environment lists
    // or owns: held by a factory while it builds over the terms.
    TermWrapper(Term* main, Corrobane::CompactList<Term*> scenarioTerms)
        : main(main), scenarioTerms(std::move(scenarioTerms)) {}
    // Stores env and appends the handle to env's handle list.
    void setEnv(Env* env) override;
    // The term standing for this handle in scenario slot j (for a column,
    // made on first request).
    Term* scenarioTerm(std::uint64_t j) const;
    // The terms standing for this handle in every scenario slot, in slot
    // order; one for a shared copy.
    std::vector<Term*> slotTerms() const;
    // The number of scenario terms: 1 for a shared copy, else the slots.
    std::size_t scenarioCount() const;
    // True when the quantity varies between futures: its term is not
    // deterministic, or the scenario environment holds it slot by slot.
    // Arguments that must be equal in every future are refused by this.
    bool varies() const;
    // Stands for what `other` stands for in the scenario environment.
    void shareScenario(const TermWrapper& other) { scenarioTerms = other.scenarioTerms; }
    // The column holding every slot's value that stands for this handle, or null.
    Term* column() const;
    // Stands for the quantity in every scenario slot by `slots`, a term holding them (Term::slots).
    void setColumn(Term* slots) { scenarioTerms = {slots}; }
    // The handle's value in scenario slot j.
    const DataStructures::Value& slotValue(std::uint64_t j) const;
    // The main term's current value as a double; ends the process when the
    // handle is empty.
    double getValue() const;

    // How the scenario copies of two operands pair up (see checkOperands).
    enum OperandPattern : int {
        noOperand = -1,   // an operand has no main term: nothing is built
        noScenario = 0,   // no scenario environment: no copies
        bothShared = 1,   // one copy each: one copy over both
        rightShared = 2,  // n copies and one: copy i over (left i, right 0)
        leftShared = 3,   // one copy and n: copy i over (left 0, right i)
        paired = 4        // n copies each: copy i over (left i, right i)
    };

    // The pattern of this handle and `other` as operands, reporting their
    // environment and its scenario environment; ends the process when the
    // operands belong to different environments, lack copies or disagree
    // on the number of copies.
    int checkOperands(TermWrapper* other, Env*& env, Env*& scenario) const;
    // A new handle of the unary operator `code` over x (null when x has no main term).
    static TermWrapper* makeUnary(int code, TermWrapper* x);
    // A new handle of a `code` b (null when an operand has no main term).
    static TermWrapper* makeBinary(int code, TermWrapper* a, TermWrapper* b);
    // A new handle of a `code` value, the value a new constant beside a.
    static TermWrapper* makeBinaryConstRight(int code, TermWrapper* a, const DataStructures::Value& value);
    // A new handle of value `code` b, the value a new constant beside b.
    static TermWrapper* makeBinaryConstLeft(int code, const DataStructures::Value& value, TermWrapper* b);
    // A new handle of the Sum (type 0) or Prod (type 1) of [a, b].
    static TermWrapper* makeAggregate(int type, TermWrapper* a, TermWrapper* b);
    // A new handle of the Sum or Prod of [a, value].
    static TermWrapper* makeAggregateConstRight(int type, TermWrapper* a, const DataStructures::Value& value);
    // A new handle of the Sum or Prod of [value, b].
    static TermWrapper* makeAggregateConstLeft(int type, const DataStructures::Value& value, TermWrapper* b);

    Term* main = nullptr;                         // the term in the handle's environment
    Corrobane::CompactList<Term*> scenarioTerms;  // copies in the scenario environment, or the column alone
};

}  // namespace Vekton_Impl

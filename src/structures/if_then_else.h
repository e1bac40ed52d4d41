#pragma once

#include <vector>

#include "core/composite_term.h"

namespace Vekton_Impl {

// The value of `then` while the condition is true, of `otherwise` while it
// is false, over the inputs [condition, then, otherwise]. The term is always
// in the dependents list of the condition and of exactly the branch that
// `thenActive` names, so the other branch never schedules it; when the
// condition's truth flips, the evaluation moves the registration and copies
// the newly chosen branch at once. The value is a copy of the chosen
// branch's value, kind and undefined flag included.
class IfTerm : public CompositeTerm {
public:
    // Joins the condition and the chosen branch and takes that branch's value.
    IfTerm(Env* env, std::vector<Term*> inputs);

    // Copies the chosen branch, switching registrations when the condition
    // flipped; full (construction only) makes the first registrations.
    DataStructures::Value evaluate(bool full) override;
    // The same as evaluate(false).
    DataStructures::Value evaluateFull() override;
    // The same as evaluate(false): the registrations stay as they are.
    void refresh() override;
    // The registration follows the chosen branch.
    bool keepsItsLinks() const override { return false; }
    // Copies the chosen branch future after future.
    bool hasColumnForm() const override { return true; }
    // Copies the chosen branch in each future of the block with a change.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;
    // A slot keeps which branch it reads (1: then, 0: otherwise).
    int slotStateWords() const override { return 1; }
    // Copies the branch the condition chooses in each slot where the
    // condition or the branch the slot read moved, or when full: a copy per
    // slot would be registered with those two alone.
    void evaluateSlots(const SlotPass& pass) override;
    // The registrations with the two branches move.
    unsigned movingLinks() const override;
    // The condition and the chosen branch.
    unsigned links() const override;
    // The condition and the branch the condition chooses in `in`.
    unsigned linksAfter(const ColumnInputs& in, unsigned before) const override;
    // The same future after future, in one loop.
    void linksAcross(const ColumnSource* sources, unsigned* made, long width) const override;
    // Registers afresh with the branch in `after` when a branch is in `remade`.
    bool settleLinks(unsigned after, unsigned remade) override;

    bool thenActive = false;  // registered with then (true) or with otherwise (false)

private:
    // The position of the branch the condition chooses in `in` (TermInputs, ColumnInputs or SlotInputs).
    template <class Inputs>
    static int chosen(const Inputs& in);
};

}  // namespace Vekton_Impl

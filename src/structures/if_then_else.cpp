#include "structures/if_then_else.h"

#include "core/slot_pass.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

constexpr int conditionInput = 0;
constexpr int thenInput = 1;
constexpr int otherwiseInput = 2;

// Input position i as a bit of a set of registrations.
constexpr unsigned bit(int i) { return 1u << i; }

}  // namespace

IfTerm::IfTerm(Env* e, std::vector<Term*> in) : CompositeTerm(e, std::move(in), Value(0LL, 0), false) {
    evaluate(true);
    previous = current;
}

template <class Inputs>
int IfTerm::chosen(const Inputs& in) {
    return in.current(conditionInput).toBool() ? thenInput : otherwiseInput;
}

Value IfTerm::evaluate(bool full) {
    previous = current;
    const int branch = chosen(TermInputs(inputs.data()));
    const bool truth = branch == thenInput;
    if (full) {
        joinInput(conditionInput);
        thenActive = truth;
        joinInput(branch);
    } else if (truth != thenActive) {
        leaveInput(thenActive ? thenInput : otherwiseInput);
        joinInput(branch);
        thenActive = truth;
    }
    current = inputs[branch]->current;
    changedInputs.clear();
    if (!full) notifyDependents();
    return current;
}

Value IfTerm::evaluateFull() { return evaluate(false); }

void IfTerm::refresh() { evaluate(false); }

void IfTerm::evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, Value* out, long width) {
    evaluateWhereChanged<3>(sources, changes, out, width,
                            [](const ColumnInputs& in) -> const Value& { return in.current(chosen(in)); });
}

void IfTerm::evaluateSlots(const SlotPass& pass) {
    pass.run([](const SlotInputs& in, const ColumnChanges& changes, Value& value, double* state, bool full) {
        if (!full) {
            const int read = state[0] != 0 ? thenInput : otherwiseInput;
            bool reached = false;
            for (std::size_t c = 0; c < changes.size() && !reached; ++c)
                reached = changes[c] == conditionInput || changes[c] == read;
            if (!reached) return;
        }
        const int branch = chosen(in);
        state[0] = branch == thenInput ? 1 : 0;
        value = in.current(branch);
    });
}

unsigned IfTerm::movingLinks() const { return bit(thenInput) | bit(otherwiseInput); }

unsigned IfTerm::links() const { return bit(conditionInput) | bit(thenActive ? thenInput : otherwiseInput); }

unsigned IfTerm::linksAfter(const ColumnInputs& in, unsigned) const {
    return bit(conditionInput) | bit(chosen(in));
}

void IfTerm::linksAcross(const ColumnSource* sources, unsigned* made, long width) const {
    for (long k = 0; k < width; ++k) made[k + 1] = bit(conditionInput) | bit(chosen(ColumnInputs(sources, k)));
}

bool IfTerm::settleLinks(unsigned after, unsigned remade) {
    if ((remade & movingLinks()) == 0) return false;
    const bool truth = (after & bit(thenInput)) != 0;
    if (truth == thenActive) return rejoinInput(truth ? thenInput : otherwiseInput);
    leaveInput(thenActive ? thenInput : otherwiseInput);
    thenActive = truth;
    joinInput(thenActive ? thenInput : otherwiseInput);
    return true;
}

}  // namespace Vekton_Impl

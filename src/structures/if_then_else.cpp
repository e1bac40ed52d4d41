#include "structures/if_then_else.h"

#include <cmath>
#include <cstdint>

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

// Value::toBool without a branch on the kind, for loops over the futures
// whose conditions turn unpredictably; `tolerance` is valueTolerance.
inline bool truthOf(const Value& v, double tolerance) {
    const bool asDouble = std::fabs(v.content.real()) >= tolerance;
    const bool asInteger = v.content.integer() != 0;
    return v.isDouble() ? asDouble : asInteger;
}

// a where `first`, else b, picked by a mask of the addresses instead of a
// jump: the futures' data pick them, which no prediction follows.
inline const Value* either(const Value* a, const Value* b, bool first) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t mask = std::uintptr_t{0} - static_cast<std::uintptr_t>(first);
    return reinterpret_cast<const Value*>(y ^ ((x ^ y) & mask));
}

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
    // A future not evaluated keeps the value of the last one evaluated
    // before it (or of the block's start): each future copies from where
    // that value lies in a branch's column, never from the column being
    // written, so that no copy waits for the one before.
    const ColumnSource condition = sources[conditionInput];
    const ColumnSource then = sources[thenInput];
    const ColumnSource otherwise = sources[otherwiseInput];
    const double tolerance = DataStructures::valueTolerance;
    const Value* held = &out[-1];
    for (long k = 0; k < width; ++k) {
        const Value* chosen = either(&then.at[k * then.step], &otherwise.at[k * otherwise.step],
                                     truthOf(condition.at[k * condition.step], tolerance));
        held = either(chosen, held, changes[k].count > 0);
        out[k] = *held;
    }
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
    const ColumnSource condition = sources[conditionInput];
    const double tolerance = DataStructures::valueTolerance;
    for (long k = 0; k < width; ++k) {
        const unsigned truth = truthOf(condition.at[k * condition.step], tolerance) ? 1u : 0u;
        static_assert(thenInput + 1 == otherwiseInput, "a true condition's branch lies one bit below");
        made[k + 1] = bit(conditionInput) | (bit(otherwiseInput) >> truth);
    }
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

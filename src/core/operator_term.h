#pragma once

#include <cstdint>
#include <vector>

#include "core/composite_term.h"
#include "core/slot_pass.h"

namespace Vekton_Impl {

// A term whose value is one operation of its inputs' current values. It has
// no incremental form: whenever an input was reported changed the operation
// is applied again from scratch, so no bookkeeping outlives an evaluation.
class OperatorTerm : public CompositeTerm {
public:
    // Registers with every input; the concrete class computes the first value.
    OperatorTerm(Env* env, std::vector<Term*> inputs, int opcode);

    // previous := current; unless full, nothing to do when no input changed;
    // else the operation's result, and dependents told unless full.
    DataStructures::Value evaluate(bool full) override;
    // evaluate(true), then tells the dependents.
    DataStructures::Value evaluateFull() override;
    // Applies the operation future after future.
    bool hasColumnForm() const override { return true; }
    // The operation reads the inputs alone.
    bool updatesAlone() const override { return true; }
    // The operation's result in each future of the block.
    void evaluateColumn(const ColumnSource* sources, const ColumnChanges* changes, DataStructures::Value* out,
                        long width) override;

    // An operation keeps nothing per slot beside the value.
    int slotStateWords() const override { return 0; }
    // Selects the operation. One byte: it takes the room the term leaves at
    // its end; a code beyond that range is outside every table and kept as -1.
    std::int8_t opcode;

protected:
    // The operation's result on the inputs' current values; current itself
    // for an opcode outside the table.
    virtual DataStructures::Value result() const = 0;
    // result() on the inputs' values in one future of a block.
    virtual DataStructures::Value result(const ColumnInputs& in) const = 0;
    // Runs `pass` with resultIn(the slot's inputs) as the value of each
    // slot where an input changed, or of every slot when full.
    template <class Result>
    void operateSlots(const SlotPass& pass, Result resultIn) {
        // The operation gives `current` itself where the opcode has none: the slot's value.
        const DataStructures::Value kept = current;
        pass.run([&](const SlotInputs& in, const ColumnChanges& changes, DataStructures::Value& value, double*,
                     bool full) {
            if (!full && changes.size() == 0) return;
            current = value;
            value.storeFrom(resultIn(in));
        });
        current = kept;
    }
};

}  // namespace Vekton_Impl

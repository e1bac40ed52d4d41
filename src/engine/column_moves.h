#pragma once

#include <cstdint>

#include "core/column_inputs.h"
#include "core/value.h"

namespace Vekton_Impl {

// What a block of futures notes of one term's column once it is evaluated:
// in which futures the term was evaluated, in which it moved as the
// propagation would tell it (Term::passesOn against the future before),
// and, for a column whose consumers fold doubles, its doubles and their
// forms. Every future is read alike, without a branch on its value, its
// kind or whether it moved: a block costs the same whatever moved.
struct ColumnMoves {
    // Bits of a term's state in one future of a block.
    enum : unsigned char { movedBit = 1, evaluatedBit = 2 };

    bool offPattern = false;       // some future's bits differ from the pattern's
    long lastEvaluated = -1;       // the last future evaluated, or -1 for none
    std::uint32_t moved = 0;       // the futures in which it moved (bit k: future k)
    ColumnForms forms{0, 0, 0};    // the forms of the values, where their doubles were asked for
};

// Notes the column col[0..width) of a block (col[-1]: the value before it,
// width at most realsWidest): state[k] := the bits of future k, evaluated
// where `evaluatedAlways` or changes[k] lists a change; offPattern[k] |= 1
// where they differ from `asPattern`. Where `reals` is not null, reals[k]
// := the double of future k (0 where the value is no double, as formsOf
// gives it) and the forms are returned.
ColumnMoves noteColumnMoves(const DataStructures::Value* col, long width, const ColumnChanges* changes,
                            bool evaluatedAlways, unsigned char asPattern, unsigned char* state,
                            unsigned char* offPattern, double* reals);

// Loads the column col[0..width) with the defined doubles loaded[0..width)
// (col[k] := loaded[k]) and notes it as noteColumnMoves notes a column
// evaluated in every future: the moves are read from the doubles as they
// are written, not from the values made of them.
ColumnMoves loadColumnMoves(DataStructures::Value* col, const double* loaded, long width, unsigned char asPattern,
                            unsigned char* state, unsigned char* offPattern, double* reals);

}  // namespace Vekton_Impl

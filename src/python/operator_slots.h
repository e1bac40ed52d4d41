#pragma once
// The number and comparison slots of `Term`. They build `term OP term` and
// `term OP number` (in either order) directly, without the overload
// dispatcher, choosing the form the dispatcher would choose: the first
// registered overload of the Python method that takes the operand without
// conversion. Every other operand goes through the method as before.
#include "api/term_operators.h"
#include "python/members.h"

namespace Vekton {

// The operand kinds of the right argument of an operator method, in the
// order of a symbol's scalar forms.
enum class OperandKind { term, int64, int32, float64, float32 };

// Notes that `method` has just been given an overload taking `kind`, which
// builds `symbol` with the operands swapped when `reflected`.
void recordOperatorForm(const char* method, OperandKind kind, OperatorSymbol symbol, bool reflected);

// Puts the slots on cls's type; call after every operator method is registered.
void installOperatorSlots(TermClass& cls);

}  // namespace Vekton

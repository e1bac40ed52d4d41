#pragma once
// The native number types that may stand in place of a term, and helpers
// that visit them in registration order. A form is named by tags of its two
// operand types; a generic callback receives them and registers that form.
#include "api/term.h"

namespace Vekton {

// Names a type as a value, so that generic callbacks can receive it.
template <class T>
struct Tag {
    using type = T;
};

// Calls visit(Tag<S>{}) for every S, in order.
template <class... S, class Visit>
void forEachScalar(Visit&& visit) {
    (visit(Tag<S>{}), ...);
}

// The scalar types of the two-operand families, widest integer first:
// int64, int32, float64, float32.
template <class Visit>
void forEachNumber(Visit&& visit) {
    forEachScalar<long long, int, double, float>(visit);
}

// The forms (Term, Term), then (Term, s) and (s, Term) for each number s in
// turn: the order of the relation families.
template <class Define>
void forEachRelationForm(Define&& define) {
    define(Tag<Term>{}, Tag<Term>{});
    forEachNumber([&](auto s) {
        define(Tag<Term>{}, s);
        define(s, Tag<Term>{});
    });
}

}  // namespace Vekton

#pragma once
// The arithmetic and comparison operators of term handles. Each of the twelve
// symbols takes (Term, Term), (Term, number) and (number, Term), the number a
// long long, int, double or float: 108 operators, all built by one routine
// from the symbol's row of one table. Every operator returns a new handle;
// comparisons return a term of the comparison's truth value, never a bool.
#include <type_traits>
#include <variant>

#include "api/operand_forms.h"
#include "api/term.h"

namespace Vekton {

// The twelve operator symbols, `^` being the power.
enum class OperatorSymbol {
    plus,
    minus,
    times,
    divide,
    modulo,
    power,
    lessEqual,
    less,
    greaterEqual,
    greater,
    equal,
    notEqual
};

namespace forms {

// A term with a term or a number on either side.
template <class A, class B>
constexpr bool termOperator = (isTerm<A> && (isTerm<B> || isNumber<B>)) || (isNumber<A> && isTerm<B>);

}  // namespace forms

namespace operators {

// A number operand: integers widen to 64 bits, floats to double, exactly.
using Number = std::variant<long long, double>;

template <class T>
decltype(auto) operand(const T& x) {
    if constexpr (forms::isTerm<T>) return x;
    else if constexpr (std::is_integral_v<T>) return Number(static_cast<long long>(x));
    else return Number(static_cast<double>(x));
}

// The term `a symbol b`. An empty operand gives the empty term and builds
// nothing; an operand whose environment was ended raises
// "Environment has been ended!\n". A number becomes a constant of its kind.
Term apply(OperatorSymbol symbol, const Term& a, const Term& b);
Term apply(OperatorSymbol symbol, const Term& a, const Number& b);
Term apply(OperatorSymbol symbol, const Number& a, const Term& b);

// The term `a symbol b` for a term or a number on either side.
template <OperatorSymbol symbol, class A, class B>
Term build(const A& a, const B& b) {
    return apply(symbol, operand(a), operand(b));
}

}  // namespace operators

// a + b: a two-input sum.
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator+(const A& a, const B& b) { return operators::build<OperatorSymbol::plus>(a, b); }
// a - b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator-(const A& a, const B& b) { return operators::build<OperatorSymbol::minus>(a, b); }
// a * b: a two-input product.
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator*(const A& a, const B& b) { return operators::build<OperatorSymbol::times>(a, b); }
// a / b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator/(const A& a, const B& b) { return operators::build<OperatorSymbol::divide>(a, b); }
// a modulo b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator%(const A& a, const B& b) { return operators::build<OperatorSymbol::modulo>(a, b); }
// a to the power b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator^(const A& a, const B& b) { return operators::build<OperatorSymbol::power>(a, b); }
// a <= b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator<=(const A& a, const B& b) { return operators::build<OperatorSymbol::lessEqual>(a, b); }
// a < b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator<(const A& a, const B& b) { return operators::build<OperatorSymbol::less>(a, b); }
// a >= b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator>=(const A& a, const B& b) { return operators::build<OperatorSymbol::greaterEqual>(a, b); }
// a > b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator>(const A& a, const B& b) { return operators::build<OperatorSymbol::greater>(a, b); }
// a == b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator==(const A& a, const B& b) { return operators::build<OperatorSymbol::equal>(a, b); }
// a != b
template <class A, class B, std::enable_if_t<forms::termOperator<A, B>, int> = 0>
Term operator!=(const A& a, const B& b) { return operators::build<OperatorSymbol::notEqual>(a, b); }

}  // namespace Vekton

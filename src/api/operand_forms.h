#pragma once

#include <type_traits>
#include <vector>

#include "api/term.h"
#include "core/nest.h"

// Compile-time tables of the argument forms the facade's members accept: which
// numbers may stand in place of a term, and which nested lists `convert` takes.
namespace Vekton::forms {

// The four number kinds that may stand where a term is expected.
template <class T>
constexpr bool isNumber =
    std::is_same_v<T, int> || std::is_same_v<T, long long> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
constexpr bool isTerm = std::is_same_v<T, Term>;

// Numbers a binary member takes on the right of a term.
enum class Right { allNumbers, noInt64, noNumber };

template <Right R, class T>
constexpr bool rightNumber = R == Right::allNumbers ? isNumber<T>
                             : R == Right::noInt64  ? isNumber<T> && !std::is_same_v<T, long long>
                                                    : false;

// (Term, Term), (number, Term) and the (Term, number) forms that R allows.
template <Right R, class A, class B>
constexpr bool binary = (isTerm<A> && isTerm<B>) || (isNumber<A> && isTerm<B>) || (isTerm<A> && rightNumber<R, B>);

// Relations take a number of any kind on either side.
template <class A, class B>
constexpr bool relation = binary<Right::allNumbers, A, B>;

// A branch of `if_`: a term, a number or a bool.
template <class T>
constexpr bool branch = isTerm<T> || isNumber<T> || std::is_same_v<T, bool>;

// Shape of an argument of `convert`: `depth` is its nesting (-1 when not
// accepted), `Result` the same nesting of terms. A single number or bool is
// depth 0; bools are accepted as list elements of depth 1 only.
template <class T, class = void>
struct Convert {
    static constexpr int depth = -1;
};

template <class T>
struct Convert<T, std::enable_if_t<isNumber<T> || std::is_same_v<T, bool>>> {
    static constexpr int depth = 0;
    static constexpr bool isBool = std::is_same_v<T, bool>;
    using Result = Term;
};

template <class U>
struct Convert<std::vector<U>, std::enable_if_t<(Convert<U>::depth >= 0)>> {
    static constexpr bool isBool = Convert<U>::isBool;
    static constexpr int depth = isBool && Convert<U>::depth > 0 ? -1 : Convert<U>::depth + 1;
    using Result = std::vector<typename Convert<U>::Result>;
};

template <class T>
constexpr bool convertible = Convert<T>::depth >= 0 && Convert<T>::depth <= 6;

// True when Data is a list of Leaf nested 1 to 6 levels deep.
template <class Data, class Leaf>
constexpr bool nestOf = Vekton_Impl::NestDepth<Data, Leaf>::value >= 1 && Vekton_Impl::NestDepth<Data, Leaf>::value <= 6;

// The argument forms of `tensor`: nested lists of 64-bit integers, doubles, bools or terms.
template <class Data>
constexpr bool tensorForm =
    nestOf<Data, long long> || nestOf<Data, double> || nestOf<Data, bool> || nestOf<Data, Term>;

}  // namespace Vekton::forms

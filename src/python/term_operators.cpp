// The arithmetic and comparison operators of `Term`: twelve symbols, each
// with a (Term, Term) form and, for every native scalar type, a direct
// (Term OP s) and a reflected (s OP Term) form. One table row per symbol;
// the forms of a row come from one template.
#include <functional>
#include <type_traits>

#include "api/term_operators.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// The scalar types of the operand, in the order their forms are registered
// (None names no type).
enum class ScalarKind { None, Int64, Int32, Float64, Float32 };

template <class S>
constexpr ScalarKind kindOf() {
    if (std::is_same<S, long long>::value) return ScalarKind::Int64;
    if (std::is_same<S, int>::value) return ScalarKind::Int32;
    if (std::is_same<S, double>::value) return ScalarKind::Float64;
    return ScalarKind::Float32;
}

// A symbol's Python names. Its scalar forms are registered reflected first,
// except for the one kind whose direct form comes first.
struct Symbol {
    const char* direct;
    const char* reflected;
    ScalarKind directFirst;
};

template <class Op, class S>
void defineScalarForms(TermClass& cls, const Symbol& symbol) {
    auto direct = [](const Term& t, S s) { return Op{}(t, s); };
    auto reflected = [](const Term& t, S s) { return Op{}(s, t); };
    if (symbol.directFirst == kindOf<S>()) {
        cls.def(symbol.direct, direct, py::is_operator());
        cls.def(symbol.reflected, reflected, py::is_operator());
    } else {
        cls.def(symbol.reflected, reflected, py::is_operator());
        cls.def(symbol.direct, direct, py::is_operator());
    }
}

template <class Op>
void defineSymbol(TermClass& cls, const Symbol& symbol) {
    cls.def(symbol.direct, [](const Term& t, const Term& u) { return Op{}(t, u); }, py::is_operator());
    defineScalarForms<Op, long long>(cls, symbol);
    defineScalarForms<Op, int>(cls, symbol);
    defineScalarForms<Op, double>(cls, symbol);
    defineScalarForms<Op, float>(cls, symbol);
}

}  // namespace

void defineTermOperators(TermClass& cls) {
    defineSymbol<std::plus<>>(cls, {"__add__", "__radd__", ScalarKind::None});
    defineSymbol<std::minus<>>(cls, {"__sub__", "__rsub__", ScalarKind::Int64});
    defineSymbol<std::multiplies<>>(cls, {"__mul__", "__rmul__", ScalarKind::None});
    defineSymbol<std::divides<>>(cls, {"__truediv__", "__rtruediv__", ScalarKind::None});
    defineSymbol<std::modulus<>>(cls, {"__mod__", "__rmod__", ScalarKind::Float64});
    defineSymbol<std::bit_xor<>>(cls, {"__xor__", "__rxor__", ScalarKind::None});
    defineSymbol<std::less_equal<>>(cls, {"__le__", "__ge__", ScalarKind::None});
    defineSymbol<std::less<>>(cls, {"__lt__", "__gt__", ScalarKind::None});
    defineSymbol<std::greater_equal<>>(cls, {"__ge__", "__le__", ScalarKind::None});
    defineSymbol<std::greater<>>(cls, {"__gt__", "__lt__", ScalarKind::None});
    defineSymbol<std::equal_to<>>(cls, {"__eq__", "__eq__", ScalarKind::None});
    defineSymbol<std::not_equal_to<>>(cls, {"__ne__", "__ne__", ScalarKind::None});
}

}  // namespace Vekton

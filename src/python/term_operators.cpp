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

// The right operand of a (Term, Term) form. Its loader refuses anything that
// is not a Term before the general class loader runs: that loader, given a
// number, looks for a foreign module's loader on the number's type and pays
// a raised and cleared AttributeError, which made every `term OP number` cost
// more than its build. It documents itself as `Term`, so signatures and
// error texts stay those of `const Term&`.
struct TermOperand {
    const Term* term;
};

}  // namespace
}  // namespace Vekton

namespace pybind11 {
namespace detail {

template <>
class type_caster<Vekton::TermOperand> {
public:
    static constexpr auto name = make_caster<Vekton::Term>::name;

    bool load(handle src, bool convert) {
        static PyTypeObject* const termType =
            reinterpret_cast<PyTypeObject*>(get_type_handle(typeid(Vekton::Term), true).ptr());
        if (!PyObject_TypeCheck(src.ptr(), termType)) return false;
        if (!inner_.load(src, convert)) return false;
        value_.term = &cast_op<const Vekton::Term&>(inner_);
        return true;
    }

    template <class T>
    using cast_op_type = Vekton::TermOperand;
    operator Vekton::TermOperand() { return value_; }

private:
    make_caster<Vekton::Term> inner_;
    Vekton::TermOperand value_{nullptr};
};

}  // namespace detail
}  // namespace pybind11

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
    cls.def(symbol.direct, [](const Term& t, TermOperand u) { return Op{}(t, *u.term); }, py::is_operator());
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

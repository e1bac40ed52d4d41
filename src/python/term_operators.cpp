// The arithmetic and comparison operators of `Term`: twelve symbols, each
// with a (Term, Term) form and, for every native scalar type, a direct
// (Term OP s) and a reflected (s OP Term) form. One table row per symbol;
// the forms of a row come from one template.
#include <type_traits>
#include <utility>

#include "api/term_operators.h"
#include "python/members.h"
#include "python/operator_slots.h"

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

template <class S>
constexpr OperandKind kindOf() {
    if (std::is_same<S, long long>::value) return OperandKind::int64;
    if (std::is_same<S, int>::value) return OperandKind::int32;
    if (std::is_same<S, double>::value) return OperandKind::float64;
    return OperandKind::float32;
}

// A symbol's Python names. Its scalar forms are registered reflected first,
// except for the one kind whose direct form comes first (`term` names no
// scalar kind).
struct Symbol {
    const char* direct;
    const char* reflected;
    OperandKind directFirst;
};

// Registers one form of symbol `op` on `method` (building `s op t` when
// `reflected`) and notes it for the operator slots.
template <class Function>
void defineForm(TermClass& cls, OperatorSymbol op, const char* method, OperandKind kind, bool reflected,
                Function&& function) {
    cls.def(method, std::forward<Function>(function), py::is_operator());
    recordOperatorForm(method, kind, op, reflected);
}

template <OperatorSymbol op, class S>
void defineScalarForms(TermClass& cls, const Symbol& symbol) {
    auto direct = [](const Term& t, S s) { return operators::build<op>(t, s); };
    auto reflected = [](const Term& t, S s) { return operators::build<op>(s, t); };
    if (symbol.directFirst == kindOf<S>()) {
        defineForm(cls, op, symbol.direct, kindOf<S>(), false, direct);
        defineForm(cls, op, symbol.reflected, kindOf<S>(), true, reflected);
    } else {
        defineForm(cls, op, symbol.reflected, kindOf<S>(), true, reflected);
        defineForm(cls, op, symbol.direct, kindOf<S>(), false, direct);
    }
}

template <OperatorSymbol op>
void defineSymbol(TermClass& cls, const Symbol& symbol) {
    defineForm(cls, op, symbol.direct, OperandKind::term, false,
               [](const Term& t, TermOperand u) { return operators::build<op>(t, *u.term); });
    defineScalarForms<op, long long>(cls, symbol);
    defineScalarForms<op, int>(cls, symbol);
    defineScalarForms<op, double>(cls, symbol);
    defineScalarForms<op, float>(cls, symbol);
}

}  // namespace

void defineTermOperators(TermClass& cls) {
    defineSymbol<OperatorSymbol::plus>(cls, {"__add__", "__radd__", OperandKind::term});
    defineSymbol<OperatorSymbol::minus>(cls, {"__sub__", "__rsub__", OperandKind::int64});
    defineSymbol<OperatorSymbol::times>(cls, {"__mul__", "__rmul__", OperandKind::term});
    defineSymbol<OperatorSymbol::divide>(cls, {"__truediv__", "__rtruediv__", OperandKind::term});
    defineSymbol<OperatorSymbol::modulo>(cls, {"__mod__", "__rmod__", OperandKind::float64});
    defineSymbol<OperatorSymbol::power>(cls, {"__xor__", "__rxor__", OperandKind::term});
    defineSymbol<OperatorSymbol::lessEqual>(cls, {"__le__", "__ge__", OperandKind::term});
    defineSymbol<OperatorSymbol::less>(cls, {"__lt__", "__gt__", OperandKind::term});
    defineSymbol<OperatorSymbol::greaterEqual>(cls, {"__ge__", "__le__", OperandKind::term});
    defineSymbol<OperatorSymbol::greater>(cls, {"__gt__", "__lt__", OperandKind::term});
    defineSymbol<OperatorSymbol::equal>(cls, {"__eq__", "__eq__", OperandKind::term});
    defineSymbol<OperatorSymbol::notEqual>(cls, {"__ne__", "__ne__", OperandKind::term});
}

}  // namespace Vekton

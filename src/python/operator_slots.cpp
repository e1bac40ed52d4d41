#include "python/operator_slots.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "python/term_instances.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// The Python methods of the operators: the direct and reflected method of
// each binary slot in the order of `numberSlots`, then the comparison
// methods in the order of Python's comparison codes (Py_LT .. Py_GE).
constexpr const char* methodNames[] = {
    "__add__", "__radd__", "__sub__", "__rsub__", "__mul__", "__rmul__", "__truediv__", "__rtruediv__",
    "__mod__", "__rmod__", "__xor__", "__rxor__", "__lt__",  "__le__",   "__eq__",      "__ne__",
    "__gt__",  "__ge__",
};
constexpr std::size_t methodCount = std::size(methodNames);
constexpr int firstComparison = 12;
constexpr int kindCount = static_cast<int>(OperandKind::float32) + 1;

// The overload a method tries first for an operand kind; `order` ranks
// overloads of one method by registration.
struct Form {
    bool known = false;
    OperatorSymbol symbol = OperatorSymbol::plus;
    bool reflected = false;
    int order = 0;
};

Form formTable[methodCount][kindCount];
int formsRecorded = 0;

// Interned method names, for the calls that go through the methods.
PyObject* methodObjects[methodCount];

PyTypeObject* termType = nullptr;
richcmpfunc methodCompare = nullptr;

int methodIndex(const char* method) {
    for (std::size_t i = 0; i < methodCount; ++i)
        if (std::strcmp(methodNames[i], method) == 0) return static_cast<int>(i);
    throw std::logic_error("not an operator method");
}

// Of two candidate forms, the one the dispatcher tries first (null when neither is registered).
const Form* earlier(const Form& a, const Form* b) {
    if (!a.known) return b != nullptr && b->known ? b : nullptr;
    if (b == nullptr || !b->known || a.order < b->order) return &a;
    return b;
}

// `self method other` built directly when other is an exact `Term`, an
// exact int within 64 bits or an exact float; false for any other operand.
// On true, `made` is the new term, or null with the Python error set.
bool build(int method, PyObject* self, PyObject* other, PyObject*& made) {
    const Term* left = termOfInstance(self);
    if (left == nullptr) return false;
    const Form* form = nullptr;
    const Term* right = nullptr;
    operators::Number number;
    if (Py_TYPE(other) == termType) {
        right = termOfInstance(other);
        if (right != nullptr && formTable[method][static_cast<int>(OperandKind::term)].known)
            form = &formTable[method][static_cast<int>(OperandKind::term)];
    } else if (PyLong_CheckExact(other)) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(other, &overflow);
        if (overflow != 0) return false;
        const Form& wide = formTable[method][static_cast<int>(OperandKind::int64)];
        const Form* narrow = value >= INT_MIN && value <= INT_MAX ? &formTable[method][static_cast<int>(OperandKind::int32)]
                                                                   : nullptr;
        form = earlier(wide, narrow);
        number = value;
    } else if (PyFloat_CheckExact(other)) {
        const double value = PyFloat_AS_DOUBLE(other);
        const Form& wide = formTable[method][static_cast<int>(OperandKind::float64)];
        const Form& narrow = formTable[method][static_cast<int>(OperandKind::float32)];
        form = earlier(wide, &narrow);
        number = form == &narrow ? static_cast<double>(static_cast<float>(value)) : value;
    }
    if (form == nullptr) return false;
    Term result;
    try {
        result = right != nullptr ? operators::apply(form->symbol, *left, *right)
                 : form->reflected ? operators::apply(form->symbol, number, *left)
                                   : operators::apply(form->symbol, *left, number);
    } catch (...) {
        py::detail::try_translate_exceptions();
        made = nullptr;
        return true;
    }
    made = newTermObject(std::move(result));
    return true;
}

// The binary operator slots; slot k serves methods 2k (direct) and 2k + 1 (reflected).
constexpr binaryfunc PyNumberMethods::*numberSlots[] = {
    &PyNumberMethods::nb_add,         &PyNumberMethods::nb_subtract,  &PyNumberMethods::nb_multiply,
    &PyNumberMethods::nb_true_divide, &PyNumberMethods::nb_remainder, &PyNumberMethods::nb_xor,
};

// `a OP b` where a or b is a term: built directly when it can be, else the
// way a slot that only calls the methods answers: a term's direct method
// when a is one, else b's reflected method.
template <std::size_t Row>
PyObject* numberSlot(PyObject* a, PyObject* b) {
    constexpr int direct = 2 * Row;
    constexpr int reflected = 2 * Row + 1;
    PyObject* made = nullptr;
    if (Py_TYPE(a) == termType) {
        if (build(direct, a, b, made)) return made;
    } else if (Py_TYPE(b) == termType && build(reflected, b, a, made)) {
        return made;
    }
    if (PyObject_TypeCheck(a, termType)) return PyObject_CallMethodOneArg(a, methodObjects[direct], b);
    if (PyObject_TypeCheck(b, termType)) return PyObject_CallMethodOneArg(b, methodObjects[reflected], a);
    Py_RETURN_NOTIMPLEMENTED;
}

// `self op other`: built directly when it can be, else by the comparison
// slot the type had, which calls the method of `op`.
PyObject* compareSlot(PyObject* self, PyObject* other, int op) {
    PyObject* made = nullptr;
    if (build(firstComparison + op, self, other, made)) return made;
    return methodCompare(self, other, op);
}

template <std::size_t... Row>
void installNumberSlots(PyNumberMethods& methods, std::index_sequence<Row...>) {
    ((methods.*numberSlots[Row] = &numberSlot<Row>), ...);
}

}  // namespace

void recordOperatorForm(const char* method, OperandKind kind, OperatorSymbol symbol, bool reflected) {
    Form& form = formTable[methodIndex(method)][static_cast<int>(kind)];
    ++formsRecorded;
    if (form.known) return;
    form = Form{true, symbol, reflected, formsRecorded};
}

void installOperatorSlots(TermClass& cls) {
    termType = reinterpret_cast<PyTypeObject*>(cls.ptr());
    for (std::size_t i = 0; i < methodCount; ++i) methodObjects[i] = PyUnicode_InternFromString(methodNames[i]);
    installNumberSlots(*termType->tp_as_number, std::make_index_sequence<std::size(numberSlots)>());
    methodCompare = termType->tp_richcompare;
    termType->tp_richcompare = &compareSlot;
}

}  // namespace Vekton

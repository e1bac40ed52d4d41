#pragma once
// The Python instances of `Term`. They are kept out of pybind11's map of
// instances by address: that map only finds the Python object of a C++
// object that a binding returns by reference, which no binding does for a
// term (terms are returned by value, each as a new object), and an insertion
// there costs more time than the rest of the instance and about 40 bytes.
#include <utility>

#include "python/members.h"

namespace Vekton {

// Makes every instance of cls's type, however created, skip the map; call
// once, right after the class is created.
void keepTermsOutOfInstanceMap(TermClass& cls);

// The handle held by an instance of exactly `Term`, or null for any other
// object (subclass instances included) and for an instance not initialised.
const Term* termOfInstance(PyObject* object);

// A new `Term` instance owning `term`; null with the Python error set when
// it cannot be made.
PyObject* newTermObject(Term&& term);

// A term a hot binding returns: it becomes a new `Term` instance by
// newTermObject and documents itself as `Term`.
struct NewTerm {
    Term term;
};

}  // namespace Vekton

namespace pybind11 {
namespace detail {

template <>
struct type_caster<Vekton::NewTerm> {
    static constexpr auto name = make_caster<Vekton::Term>::name;

    static handle cast(Vekton::NewTerm&& made, return_value_policy, handle) {
        PyObject* object = Vekton::newTermObject(std::move(made.term));
        if (object == nullptr) throw error_already_set();
        return object;
    }
};

}  // namespace detail
}  // namespace pybind11

#pragma once
// How a `Term` a binding returns becomes a Python object: always a new
// instance (terms are returned by value), made by newTermObject without the
// general cast's type lookups. Loading a `Term` argument is pybind11's own.
// Every file that binds terms sees this through members.h, registration.h
// or conversions.h.
#include <pybind11/pybind11.h>

#include <utility>

#include "api/term.h"

namespace Vekton {

// A new `Term` instance owning `term`; null with the Python error set when
// it cannot be made.
PyObject* newTermObject(Term&& term);

}  // namespace Vekton

namespace pybind11 {
namespace detail {

template <>
class type_caster<Vekton::Term> : public type_caster_base<Vekton::Term> {
public:
    using type_caster_base<Vekton::Term>::cast;

    static handle cast(Vekton::Term&& term, return_value_policy, handle) {
        PyObject* object = Vekton::newTermObject(std::move(term));
        if (object == nullptr) throw error_already_set();
        return object;
    }
};

}  // namespace detail
}  // namespace pybind11

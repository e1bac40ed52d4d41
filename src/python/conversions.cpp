/*
 * Decides which Python objects load as data bools and as terms. The DataBool caster asks
 * isDataBoolObject before it reads a value, and the TermList caster calls appendTerm per item,
 * stopping at the first failure.
 */
#include "python/conversions.h"

#include <cstring>

#include "python/term_instances.h"

namespace Vekton {

std::vector<bool> toBools(const std::vector<DataBool>& values) {
    std::vector<bool> result;
    result.reserve(values.size());
    for (const DataBool& v : values) result.push_back(v.value);
    return result;
}

bool isDataBoolObject(pybind11::handle src) {
    PyObject* object = src.ptr();
    if (object == Py_True || object == Py_False || object == Py_None) return true;
    // numpy 2 names its scalar type "numpy.bool", numpy 1 "numpy.bool_".
    const char* name = Py_TYPE(object)->tp_name;
    return std::strcmp(name, "numpy.bool") == 0 || std::strcmp(name, "numpy.bool_") == 0;
}

bool appendTerm(std::vector<Term>& terms, pybind11::handle item, bool convert) {
    // An exact Term skips the general caster below, where convert decides whether implicit
    // conversions may apply; a failed load leaves terms unchanged.
    if (const Term* term = termOfInstance(item.ptr())) {
        terms.push_back(*term);
        return true;
    }
    pybind11::detail::make_caster<Term> general;
    if (!general.load(item, convert)) return false;
    terms.push_back(pybind11::detail::cast_op<const Term&>(general));
    return true;
}

}  // namespace Vekton

#include "python/conversions.h"

#include <cstring>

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

}  // namespace Vekton

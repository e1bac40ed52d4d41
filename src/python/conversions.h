#pragma once
// Argument types of the binding layer beyond pybind11's own: bools that
// become data, and the nested lists of numbers and handles.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "core/nest.h"

namespace Vekton {

// A bool that becomes data (a constant, a list element, a branch or a
// distribution value). Only True, False and numpy bools load as one, and
// None (as false) in the converting pass; numbers never do.
struct DataBool {
    bool value = false;
};

using Vekton_Impl::Nest;

// The native bool list of a list of data bools, element by element.
std::vector<bool> toBools(const std::vector<DataBool>& values);

// True for the objects a DataBool takes: True, False, None and numpy bools.
bool isDataBoolObject(pybind11::handle src);

}  // namespace Vekton

namespace pybind11 {
namespace detail {

template <>
class type_caster<Vekton::DataBool> {
public:
    bool load(handle src, bool convert) {
        if (!src || !Vekton::isDataBoolObject(src)) return false;
        make_caster<bool> flag;
        if (!flag.load(src, convert)) return false;
        value.value = cast_op<bool>(flag);
        return true;
    }

    PYBIND11_TYPE_CASTER(Vekton::DataBool, const_name("bool"));
};

}  // namespace detail
}  // namespace pybind11

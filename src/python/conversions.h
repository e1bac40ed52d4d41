#pragma once
// Argument types of the binding layer beyond pybind11's own: bools that
// become data, and the nested lists of numbers and handles.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "api/term.h"
#include "core/nest.h"
#include "python/term_caster.h"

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

// A list of terms taken by a hot member. It loads exactly as `list[Term]`
// does, and takes exact `Term` instances without a type lookup each.
struct TermList {
    std::vector<Term> terms;
};

// Appends the handle of `item` to `terms` as `list[Term]` loads it; false
// when `item` is not a term.
bool appendTerm(std::vector<Term>& terms, pybind11::handle item, bool convert);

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

template <>
class type_caster<Vekton::TermList> {
public:
    bool load(handle src, bool convert) {
        if (!isinstance<sequence>(src) || isinstance<bytes>(src) || isinstance<str>(src)) return false;
        auto items = reinterpret_borrow<sequence>(src);
        value.terms.clear();
        value.terms.reserve(items.size());
        for (const auto& item : items)
            if (!Vekton::appendTerm(value.terms, item, convert)) return false;
        return true;
    }

    PYBIND11_TYPE_CASTER(Vekton::TermList, const_name("list[") + make_caster<Vekton::Term>::name + const_name("]"));
};

}  // namespace detail
}  // namespace pybind11

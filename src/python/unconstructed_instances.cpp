#include "python/unconstructed_instances.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace py = pybind11;

namespace Vekton {
namespace {

// pybind11 calls a class's `operator_new` when a bound call needs the native
// object of an instance that has none. One refusal per class slot, so that
// the message can name the class.
using Allocation = void* (*)(std::size_t);
constexpr std::size_t slotCount = 32;
std::array<std::string, slotCount> classNames;

template <std::size_t Slot>
void* refuse(std::size_t) {
    PyErr_Format(PyExc_TypeError,
                 "%s object was made without its constructor and cannot be used; create it by calling the class",
                 classNames[Slot].c_str());
    throw py::error_already_set();
}

template <std::size_t... Slot>
constexpr std::array<Allocation, slotCount> refusals(std::index_sequence<Slot...>) {
    return {&refuse<Slot>...};
}

}  // namespace

void refuseUnconstructedInstances(py::module_& m) {
    constexpr std::array<Allocation, slotCount> slots = refusals(std::make_index_sequence<slotCount>());
    const std::string prefix = py::cast<std::string>(m.attr("__name__")) + ".";
    std::size_t used = 0;
    for (const auto& entry : m.attr("__dict__").cast<py::dict>()) {
        if (!PyType_Check(entry.second.ptr())) continue;
        auto* type = reinterpret_cast<PyTypeObject*>(entry.second.ptr());
        py::detail::type_info* info = py::detail::get_type_info(type);
        if (info == nullptr || info->type != type) continue;
        if (used == slotCount) throw std::logic_error("more bound classes than refusal slots");
        classNames[used] = prefix + py::cast<std::string>(entry.first);
        info->operator_new = slots[used];
        ++used;
    }
}

}  // namespace Vekton

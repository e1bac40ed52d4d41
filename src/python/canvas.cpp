// The class `Canvas`: no constructor; `to_1d` .. `to_6d` unpack it into
// nested lists of terms, `slice` cuts a sub-canvas.
#include <pybind11/stl.h>

#include <string>
#include <utility>

#include "api/canvas.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {
namespace {

template <int... Depth>
void defineUnpacking(py::class_<Canvas>& cls, std::integer_sequence<int, Depth...>) {
    static const std::string names[] = {"to_" + std::to_string(Depth + 1) + "d"...};
    (cls.def(names[Depth].c_str(), &Canvas::unpack<Depth + 1>), ...);
}

}  // namespace

void registerCanvas(py::module_& m) {
    py::class_<Canvas> cls(m, "Canvas");
    defineUnpacking(cls, std::make_integer_sequence<int, 6>{});
    cls.def("slice", &Canvas::slice);
}

}  // namespace Vekton

#pragma once
// Instances made without their constructor (`Term.__new__(Term)`, a copy
// made through `__reduce__`) hold no native object. pybind11 would hand the
// first call that uses one freshly allocated, unconstructed storage; every
// class of the module refuses that with TypeError instead.
#include <pybind11/pybind11.h>

namespace Vekton {

// Makes every class registered on m refuse use of an unconstructed
// instance; call once, after all classes are registered.
void refuseUnconstructedInstances(pybind11::module_& m);

}  // namespace Vekton

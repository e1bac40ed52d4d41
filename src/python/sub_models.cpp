// The sub-model handle classes `Permutation`, `ConvexCombination`,
// `Partition` and `Sorting`: no constructor, positional accessors only; a
// name with a list form and an index form registers the list form first.
#include <pybind11/stl.h>

#include <vector>

#include "api/sub_models.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// The list form and the index form of one accessor name.
template <class Handle>
void defineListAndIndex(py::class_<Handle>& cls, const char* name, std::vector<Term> (Handle::*list)() const,
                        Term (Handle::*index)(int) const) {
    cls.def(name, list);
    cls.def(name, index);
}

}  // namespace

void registerPermutation(py::module_& m) {
    py::class_<Permutation> cls(m, "Permutation");
    defineListAndIndex(cls, "get_permutation", &Permutation::get_permutation, &Permutation::get_permutation);
    cls.def("get_variables", &Permutation::get_variables);
    cls.def("get_variable", &Permutation::get_variable);
    defineListAndIndex(cls, "get_permutation_inverse", &Permutation::get_permutation_inverse,
                       &Permutation::get_permutation_inverse);
}

void registerConvexCombination(py::module_& m) {
    py::class_<ConvexCombination> cls(m, "ConvexCombination");
    defineListAndIndex(cls, "get_combination", &ConvexCombination::get_combination,
                       &ConvexCombination::get_combination);
    cls.def("get_variables", &ConvexCombination::get_variables);
    cls.def("get_variable", &ConvexCombination::get_variable);
}

void registerPartition(py::module_& m) {
    py::class_<Partition> cls(m, "Partition");
    cls.def("get_variables", &Partition::get_variables);
    cls.def("get_variable", &Partition::get_variable);
}

void registerSorting(py::module_& m) {
    py::class_<Sorting> cls(m, "Sorting");
    defineListAndIndex(cls, "get", &Sorting::get, &Sorting::get);
    cls.def("get_permutation", &Sorting::get_permutation);
    cls.def("get_permutation_inverse", &Sorting::get_permutation_inverse);
    cls.def("get_position", &Sorting::get_position);
    cls.def("get_original_position", &Sorting::get_original_position);
}

}  // namespace Vekton

// The structured decisions and sortings of `Env`, each family at its place in
// the registration order: `partition` and `packing`, `permutation`, the
// three sortings, `convex_combination`, and the partition form of `bool`.
#include <pybind11/stl.h>

#include <vector>

#include "python/members.h"

namespace py = pybind11;

namespace Vekton {

// The number of arguments separates the two forms of each name: `partition(3, 5)` lacks `init`, so
// the first form refuses it and the second takes it. The list given as `init` is converted to a
// temporary vector for the call.
void defineEnvPartitions(EnvClass& cls) {
    using Init = const std::vector<int>&;
    cls.def("partition", py::overload_cast<int, int, Init>(&Env::partition), py::arg("numberOfPartitions"),
            py::arg("numberOfItems"), py::arg("init"));
    cls.def("partition", py::overload_cast<int, int>(&Env::partition), py::arg("numberOfPartitions"),
            py::arg("numberOfItems"));
    cls.def("packing", py::overload_cast<int, int, Init>(&Env::packing), py::arg("numberOfSets"),
            py::arg("numberOfItems"), py::arg("init"));
    cls.def("packing", py::overload_cast<int, int>(&Env::packing), py::arg("numberOfSets"), py::arg("numberOfItems"));
}

void defineEnvPermutation(EnvClass& cls) {
    // Both forms take one argument, so its type decides: 4 loads as the number of positions, while
    // a list is refused by the integer caster and goes on to the `init` form.
    cls.def("permutation", py::overload_cast<int>(&Env::permutation), py::arg("numberOfPositions"));
    cls.def("permutation", py::overload_cast<const std::vector<int>&>(&Env::permutation), py::arg("init"));
}

void defineEnvSortings(EnvClass& cls) {
    cls.def("int_sorting", &Env::int_sorting);
    cls.def("float_sorting", &Env::float_sorting);
    cls.def("partial_sorting", &Env::partial_sorting, py::arg("terms"), py::arg("topNumber"), py::arg("maximize"));
}

void defineEnvConvexCombination(EnvClass& cls) {
    // 3 selects the size form and [0.2, 0.8] the weights; 3.0 is neither an int nor a sequence and
    // raises a TypeError.
    cls.def("convex_combination", py::overload_cast<int>(&Env::convex_combination), py::arg("size"));
    cls.def("convex_combination", py::overload_cast<const std::vector<double>&>(&Env::convex_combination),
            py::arg("init"));
}

void defineEnvPartitionIndicator(EnvClass& cls) {
    // `bool` is a C++ keyword, hence the member `bool_`. `item` and `index` are both ints, so
    // their order here must follow the member's.
    cls.def("bool", py::overload_cast<const Partition&, int, int>(&Env::bool_), py::arg("partition"),
            py::arg("item"), py::arg("index"));
}

}  // namespace Vekton

// `Env.tensor` and `Env.index` of a tensor, and the class `Tensor`. The 24
// forms of `tensor` are tried in this order: per depth 1 to 6 the lists of
// int64, float64 and bool (keyword `data`), then the lists of terms of depth
// 1 to 6 (keyword `terms`). Bools that become data load strictly.
#include <utility>
#include <vector>

#include "python/conversions.h"
#include "python/members.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {
namespace {

constexpr int deepestNest = 6;

// The native bools of a nest of data bools, nested alike.
template <int Depth>
Nest<bool, Depth> nativeBools(const Nest<DataBool, Depth>& flags) {
    if constexpr (Depth == 1) {
        return toBools(flags);
    } else {
        Nest<bool, Depth> result;
        result.reserve(flags.size());
        for (const auto& inner : flags) result.push_back(nativeBools<Depth - 1>(inner));
        return result;
    }
}

template <class Argument>
void defineTensor(EnvClass& cls, const char* keyword) {
    cls.def("tensor", [](Env& env, const Argument& data) { return env.tensor(data); }, py::arg(keyword));
}

template <int Depth>
void defineDataTensors(EnvClass& cls) {
    defineTensor<Nest<long long, Depth>>(cls, "data");
    defineTensor<Nest<double, Depth>>(cls, "data");
    cls.def(
        "tensor", [](Env& env, const Nest<DataBool, Depth>& data) { return env.tensor(nativeBools<Depth>(data)); },
        py::arg("data"));
}

template <int... Depth>
void defineAllTensors(EnvClass& cls, std::integer_sequence<int, Depth...>) {
    (defineDataTensors<Depth + 1>(cls), ...);
    (defineTensor<Nest<Term, Depth + 1>>(cls, "terms"), ...);
}

}  // namespace

void registerTensor(py::module_& m) { py::class_<Tensor>(m, "Tensor"); }

void defineEnvTensors(EnvClass& cls) { defineAllTensors(cls, std::make_integer_sequence<int, deepestNest>{}); }

void defineEnvIndex(EnvClass& cls) {
    cls.def(
        "index",
        [](Env& env, const std::vector<Term>& indices, const Tensor& tensor) {
            const auto redirect = toSysStdout();
            return env.index(indices, tensor);
        },
        "index");
}

}  // namespace Vekton

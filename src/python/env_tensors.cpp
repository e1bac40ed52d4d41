// `Env.tensor`, `Env.canvas`, `Env.assignment` and `Env.index` of a tensor
// or canvas, and the class `Tensor`. The 24 forms of `tensor` (and then of
// `canvas`) are tried in this order: per depth 1 to 6 the lists of int64,
// float64 and bool (keyword `data`), then the lists of terms of depth 1 to 6
// (keyword `terms`). Bools that become data load strictly.
#include <utility>
#include <vector>

#include "python/conversions.h"
#include "python/members.h"
#include "python/registration.h"
#include "python/sys_stdout.h"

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

// The tensor members and the canvas members: the same forms, another name.
struct TensorMember {
    static constexpr const char* name = "tensor";
    template <class Data>
    static Tensor make(Env& env, const Data& data) { return env.tensor(data); }
};
struct CanvasMember {
    static constexpr const char* name = "canvas";
    template <class Data>
    static Canvas make(Env& env, const Data& data) { return env.canvas(data); }
};

template <class Member, class Argument>
void defineNest(EnvClass& cls, const char* keyword) {
    cls.def(Member::name, [](Env& env, const Argument& data) { return Member::make(env, data); }, py::arg(keyword));
}

template <class Member, int Depth>
void defineDataNests(EnvClass& cls) {
    defineNest<Member, Nest<long long, Depth>>(cls, "data");
    defineNest<Member, Nest<double, Depth>>(cls, "data");
    cls.def(
        Member::name,
        [](Env& env, const Nest<DataBool, Depth>& data) { return Member::make(env, nativeBools<Depth>(data)); },
        py::arg("data"));
}

template <class Member, int... Depth>
void defineAllNests(EnvClass& cls, std::integer_sequence<int, Depth...>) {
    (defineDataNests<Member, Depth + 1>(cls), ...);
    (defineNest<Member, Nest<Term, Depth + 1>>(cls, "terms"), ...);
}

}  // namespace

void registerTensor(py::module_& m) { py::class_<Tensor>(m, "Tensor"); }

void defineEnvTensors(EnvClass& cls) {
    defineAllNests<TensorMember>(cls, std::make_integer_sequence<int, deepestNest>{});
    defineAllNests<CanvasMember>(cls, std::make_integer_sequence<int, deepestNest>{});
    cls.def(
        "assignment",
        [](Env& env, const Canvas& canvas, const std::vector<std::vector<Term>>& indices,
           const std::vector<Term>& values) { return env.assignment(canvas, indices, values); });
}

void defineEnvIndex(EnvClass& cls) {
    cls.def(
        "index",
        [](Env& env, const std::vector<Term>& indices, const Tensor& tensor) {
            const auto redirect = toSysStdout();
            return env.index(indices, tensor);
        },
        "index");
    cls.def(
        "index",
        [](Env& env, const std::vector<Term>& indices, const Canvas& canvas) {
            const auto redirect = toSysStdout();
            return env.index(indices, canvas);
        },
        "index");
}

}  // namespace Vekton

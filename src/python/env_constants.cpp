// `Env.convert`: numbers and nested lists of numbers, up to six levels, into
// constant terms of the same shape. The 30 forms are tried in this order:
// the scalars int64, float64, int32, float32, bool; then per depth the lists
// of int64, int32, float64, float32, with a list of bools at depth one only.
#include <utility>
#include <vector>

#include "python/conversions.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

constexpr const char* convertDoc = "Convert data into Vekton Term";
constexpr int deepestNest = 6;

template <class Argument>
void defineConvert(EnvClass& cls) {
    cls.def("convert", [](Env& env, const Argument& data) { return env.convert(data); }, convertDoc);
}

template <int Depth>
void defineNumberLists(EnvClass& cls) {
    defineConvert<Nest<long long, Depth>>(cls);
    defineConvert<Nest<int, Depth>>(cls);
    defineConvert<Nest<double, Depth>>(cls);
    defineConvert<Nest<float, Depth>>(cls);
}

template <int... Depth>
void defineDeepLists(EnvClass& cls, std::integer_sequence<int, Depth...>) {
    (defineNumberLists<Depth + 2>(cls), ...);
}

}  // namespace

void defineEnvConstants(EnvClass& cls) {
    defineConvert<long long>(cls);
    defineConvert<double>(cls);
    defineConvert<int>(cls);
    defineConvert<float>(cls);
    cls.def("convert", [](Env& env, DataBool flag) { return env.convert(flag.value); }, convertDoc);
    defineNumberLists<1>(cls);
    cls.def(
        "convert", [](Env& env, const std::vector<DataBool>& flags) { return env.convert(toBools(flags)); },
        convertDoc);
    defineDeepLists(cls, std::make_integer_sequence<int, deepestNest - 1>{});
}

}  // namespace Vekton

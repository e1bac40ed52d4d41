// `Env.if_`: a term condition and two branches, each a term or a number of
// one of five native types. The 36 forms are tried in this order: (Term, Term);
// (Term, s) and then (s, Term) for s = int64, int32, float64, float32, bool;
// then (a, b) for a, b in int64, float64, int32, float32, bool.
#include "python/conversions.h"
#include "python/members.h"
#include "python/scalar_forms.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// The Python argument type of a branch type: bools load as data bools only.
template <class T>
struct BranchArgument {
    using type = T;
    static const T& native(const T& x) { return x; }
};
template <>
struct BranchArgument<bool> {
    using type = DataBool;
    static bool native(const DataBool& x) { return x.value; }
};

// Registers the form (Then, Otherwise).
template <class Then, class Otherwise>
void defineIf(EnvClass& cls) {
    using T = BranchArgument<Then>;
    using O = BranchArgument<Otherwise>;
    cls.def(
        "if_",
        [](Env& env, const Term& condition, const typename T::type& then, const typename O::type& otherwise) {
            return env.if_(condition, T::native(then), O::native(otherwise));
        },
        py::arg("condition"), py::arg("then"), py::arg("otherwise"));
}

// Calls visit(Tag<S>{}) for the branch numbers in the order of the one-number forms.
template <class Visit>
void forEachBranchNumber(Visit&& visit) {
    forEachScalar<long long, int, double, float, bool>(visit);
}

// Calls visit(Tag<S>{}) for the branch numbers in the order of the two-number forms.
template <class Visit>
void forEachBranchPairNumber(Visit&& visit) {
    forEachScalar<long long, double, int, float, bool>(visit);
}

}  // namespace

void defineEnvIf(EnvClass& cls) {
    defineIf<Term, Term>(cls);
    forEachBranchNumber([&](auto s) { defineIf<Term, typename decltype(s)::type>(cls); });
    forEachBranchNumber([&](auto s) { defineIf<typename decltype(s)::type, Term>(cls); });
    forEachBranchPairNumber([&](auto a) {
        forEachBranchPairNumber(
            [&](auto b) { defineIf<typename decltype(a)::type, typename decltype(b)::type>(cls); });
    });
}

}  // namespace Vekton

// The mathematical functions of `Env`: fifteen of one term, then seven of
// two operands, each operand a term or a number. The two-operand functions
// differ in which number forms they have; the sets below give each its own,
// and the keyword names (where there are any) belong to every form.
#include "python/members.h"
#include "python/scalar_forms.h"

namespace py = pybind11;

namespace Vekton {
namespace {

using UnaryMember = Term (Env::*)(const Term&);

struct UnaryFunction {
    const char* name;
    UnaryMember member;
};

// The one-term functions in registration order.
const UnaryFunction unaryFunctions[] = {
    {"abs", static_cast<UnaryMember>(&Env::abs)}, {"sqr", &Env::sqr},     {"sqrt", &Env::sqrt},
    {"norm_cdf", &Env::norm_cdf},                 {"probit", &Env::probit}, {"exp", &Env::exp},
    {"log", &Env::log},                           {"min_0", &Env::min_0}, {"max_0", &Env::max_0},
    {"sin", &Env::sin},                           {"cos", &Env::cos},     {"ceil", &Env::ceil},
    {"floor", &Env::floor},                       {"round", &Env::round}, {"trunc", &Env::trunc}};

// The two-operand functions: each names its member for the form (A, B).
struct AbsDifference {
    static constexpr const char* name = "abs";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::abs<A, B>;
};
struct Eucl {
    static constexpr const char* name = "eucl";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::eucl<A, B>;
};
struct PowerRoundExp {
    static constexpr const char* name = "power_round_exp";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::power_round_exp<A, B>;
};
struct Power {
    static constexpr const char* name = "power";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::power<A, B>;
};
struct RoundMod {
    static constexpr const char* name = "round_mod";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::round_mod<A, B>;
};
struct RoundDiv {
    static constexpr const char* name = "round_div";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::round_div<A, B>;
};
struct Div {
    static constexpr const char* name = "div";
    template <class A, class B>
    static constexpr Term (Env::*member)(const A&, const B&) = &Env::div<A, B>;
};

// Registers the form (A, B) of Function with the given keyword names.
template <class Function, class A, class B, class... Keywords>
void defineForm(EnvClass& cls, const Keywords&... keywords) {
    cls.def(Function::name, Function::template member<A, B>, keywords...);
}

// Registers `Function` for every number on the left of a term.
template <class Function, class... Keywords>
void defineNumberLeft(EnvClass& cls, const Keywords&... keywords) {
    forEachNumber([&](auto s) { defineForm<Function, typename decltype(s)::type, Term>(cls, keywords...); });
}

// (Term, Term); (Term, s) for s = int64, int32, float64, float32; (s, Term) likewise.
template <class Function>
void defineAllNumberForms(EnvClass& cls) {
    defineForm<Function, Term, Term>(cls);
    forEachNumber([&](auto s) { defineForm<Function, Term, typename decltype(s)::type>(cls); });
    defineNumberLeft<Function>(cls);
}

// (Term, Term); (Term, s) for s = int32, float64, float32; (s, Term) for all four.
template <class Function, class... Keywords>
void defineNarrowRightForms(EnvClass& cls, const Keywords&... keywords) {
    defineForm<Function, Term, Term>(cls, keywords...);
    forEachScalar<int, double, float>(
        [&](auto s) { defineForm<Function, Term, typename decltype(s)::type>(cls, keywords...); });
    defineNumberLeft<Function>(cls, keywords...);
}

}  // namespace

void defineEnvOperators(EnvClass& cls) {
    for (const UnaryFunction& function : unaryFunctions) cls.def(function.name, function.member);
    defineAllNumberForms<AbsDifference>(cls);
    defineNarrowRightForms<Eucl>(cls);
    defineNumberLeft<PowerRoundExp>(cls, py::arg("base"), py::arg("exponent"));
    defineForm<PowerRoundExp, Term, Term>(cls, py::arg("base"), py::arg("exponent"));
    defineNarrowRightForms<Power>(cls, py::arg("base"), py::arg("exponent"));
    defineNarrowRightForms<RoundMod>(cls, py::arg("target"), py::arg("modulus"));
    defineNarrowRightForms<RoundDiv>(cls, py::arg("target"), py::arg("divisor"));
    defineNarrowRightForms<Div>(cls, py::arg("target"), py::arg("divisor"));
}

}  // namespace Vekton

// The aggregations of `Env` over lists of terms, the conjunction and
// disjunction of constraints, the scalar product and the matrix methods.
// Every aggregation is one row of a table in registration order: its plain
// form, then its conditioned forms (`sum_if` ..), one overload per form of
// the form list. No method here has keyword names.
#include <array>
#include <cstddef>
#include <string>
#include <iterator>
#include <vector>

#include "api/condition.h"
#include "python/conversions.h"
#include "python/members.h"

namespace py = pybind11;

namespace Vekton {
namespace {

using Terms = std::vector<Term>;

// One aggregation: its plain member and the names and docstrings of its forms.
struct Aggregation {
    const char* name;
    Term (Env::*plain)(const Terms&);
    const char* plainDoc;  // docstring of the plain form; null for none
    const char* ifName;
    const char* subject;   // what the conditioned forms compute, for their docstrings
};

// The seventeen aggregations in registration order: the first six in one
// block, the rest after the relations.
constexpr Aggregation aggregations[] = {
    {"sum", &Env::sum, nullptr, "sum_if", "the 'sum'"},
    {"prod", &Env::prod, nullptr, "prod_if", "the 'prod'"},
    {"min", &Env::min, nullptr, "min_if", "the 'min'"},
    {"argmin", &Env::argmin, nullptr, "argmin_if", "the 'argmin'"},
    {"max", &Env::max, nullptr, "max_if", "the 'max'"},
    {"argmax", &Env::argmax, nullptr, "argmax_if", "the 'argmax'"},
    {"and_", &Env::and_, "Compute Boolean 'and' conditioned on partition", "and_if", "Boolean 'and'"},
    {"or_", &Env::or_, "Compute Boolean 'and' conditioned on partition", "or_if", "Boolean 'or'"},
    {"sample_variance", &Env::sample_variance, nullptr, "sample_variance_if", "the sample variance"},
    {"standard_deviation", &Env::standard_deviation, nullptr, "standard_deviation_if", "the standard deviation"},
    {"variance", &Env::variance, nullptr, "variance_if", "the variance"},
    {"norm1", &Env::norm1, nullptr, "norm1_if", "the norm1"},
    {"norm2", &Env::norm2, nullptr, "norm2_if", "the norm2"},
    {"mean", &Env::mean, nullptr, "mean_if", "the mean"},
    {"geometric_mean", &Env::geometric_mean, nullptr, "geometric_mean_if", "the geometric mean"},
    {"rmsv", &Env::rmsv, nullptr, "rmsv_if", "the root mean square value"},
    {"average_absolute_value", &Env::average_absolute_value, nullptr, "average_absolute_value_if",
     "the average absolute value"},
};

// Rows registered before the constraint forms of `and_` and `or_`.
constexpr std::size_t firstBlock = 6;
constexpr std::size_t aggregationCount = std::size(aggregations);

// A conditioned member taking the form's arguments after the terms.
template <class... Form>
using ConditionedMember = Term (Env::*)(const Terms&, const Form&...);

// The conditioned member of every row of the table, in the form (Form...).
template <class... Form>
std::array<ConditionedMember<Form...>, aggregationCount> conditionedMembers() {
    return {{&Env::sum_if<Form...>, &Env::prod_if<Form...>, &Env::min_if<Form...>, &Env::argmin_if<Form...>,
             &Env::max_if<Form...>, &Env::argmax_if<Form...>, &Env::and_if<Form...>, &Env::or_if<Form...>,
             &Env::sample_variance_if<Form...>, &Env::standard_deviation_if<Form...>, &Env::variance_if<Form...>,
             &Env::norm1_if<Form...>, &Env::norm2_if<Form...>, &Env::mean_if<Form...>,
             &Env::geometric_mean_if<Form...>, &Env::rmsv_if<Form...>, &Env::average_absolute_value_if<Form...>}};
}

// Registers row k's conditioned member in the form (Form...); its docstring
// says what the terms are conditioned `on`.
template <class... Form>
void defineForm(EnvClass& cls, std::size_t k, const char* on) {
    const Aggregation& a = aggregations[k];
    const std::string doc = std::string("Compute ") + a.subject + " conditioned on " + on;
    cls.def(a.ifName, conditionedMembers<Form...>()[k], doc.c_str());
}

// Row k's conditioned forms, in registration order.
void defineConditionedForms(EnvClass& cls, std::size_t k) {
    defineForm<Partition, int>(cls, k, "partition");
    defineForm<std::vector<SwitchCondition>, std::vector<int>>(cls, k, "switch conditions");
    defineForm<std::vector<SwitchCondition>, int>(cls, k, "switch conditions");
    defineForm<std::vector<IntervalCondition>, std::vector<double>, std::vector<double>>(cls, k,
                                                                                         "interval conditions");
    defineForm<std::vector<IntervalCondition>, double, double>(cls, k, "interval conditions");
}

// Registers the rows [from, to) of the table, each plain form followed by its conditioned forms.
void defineAggregations(EnvClass& cls, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        const Aggregation& a = aggregations[k];
        auto plain = [member = a.plain](Env& env, const TermList& terms) { return (env.*member)(terms.terms); };
        if (a.plainDoc != nullptr) cls.def(a.name, plain, a.plainDoc);
        else cls.def(a.name, plain);
        defineConditionedForms(cls, k);
    }
}

}  // namespace

void defineEnvMatrices(EnvClass& cls) {
    cls.def("matrix_transpose", &Env::matrix_transpose);
    cls.def("matrix_multiplication", &Env::matrix_multiplication);
}

void defineEnvScalarProduct(EnvClass& cls) {
    cls.def("scalar_product", &Env::scalar_product);
}

void defineEnvAggregations(EnvClass& cls) {
    defineAggregations(cls, 0, firstBlock);
    cls.def("and_", static_cast<Constraint (Env::*)(const std::vector<Constraint>&)>(&Env::and_),
            "Create conjunctive constraint");
    cls.def("or_", static_cast<Constraint (Env::*)(const std::vector<Constraint>&)>(&Env::or_),
            "Create disjunctive constraint");
}

void defineEnvLogicAndStatistics(EnvClass& cls) {
    defineAggregations(cls, firstBlock, aggregationCount);
}

}  // namespace Vekton

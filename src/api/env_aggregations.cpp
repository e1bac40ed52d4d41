// Aggregation members of the facade over lists of terms, plain and
// conditioned, the scalar product and the matrix members built on it. After
// `end` they return the empty term. A term of another environment ends the
// process, except in the conditioned forms, which raise.

#include <iostream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"
#include "structures/interval_conditional.h"
#include "structures/partition.h"
#include "structures/switch_conditional.h"

namespace Vekton {

namespace {

// The operation name in front of every refusal of a conditioned form.
constexpr const char* operationName = "aggregate_if";

// Each suffix brings its own colon because refuse() joins it directly to operationName, giving
// "aggregate_if: Number of SwitchConditions must match number of Terms!".
constexpr const char* switchCountSuffix = ": Number of SwitchConditions must match number of Terms!\n";
constexpr const char* intervalCountSuffix = ": Number of IntervalConditions must match number of Terms!\n";
constexpr const char* foreignConditionSuffix = ":  operator has conditions that do not share the same environment!\n";
constexpr const char* emptyConditionSuffix = ": Condition is empty!\n";

[[noreturn]] void refuse(const char* suffix) { throw std::runtime_error(std::string(operationName) + suffix); }

}  // namespace

// Handles come back in the order of terms, duplicates included. checked() throws for an empty term
// or one whose environment has ended, while a live term of another environment ends the process
// with foreignText.
std::vector<Vekton_Impl::TermWrapper*> Env::listHandles(const std::vector<Term>& terms, const char* foreignText) const
{
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(terms.size());
    for (const Term& term : terms) {
        Vekton_Impl::TermWrapper* handle = term.ref().checked();
        if (handle->env != impl()) Vekton_Impl::fatalExit(std::cerr, foreignText);
        handles.push_back(handle);
    }
    return handles;
}

Term Env::aggregate(AggregatorType kind, const std::vector<Term>& terms)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    // An empty list has its own engine call, so env->aggregate receives at least one handle.
    if (terms.empty()) return made(env->aggregateEmpty(kind));
    const auto handles = listHandles(terms, "Aggregate operator on terms that do not share the same environment!\n");
    return made(env->aggregate(kind, handles));
}

// Shared body of the four forms that take a list of conditions. The form pack (cases, one case
// index, or bounds) is passed on untouched and selects the aggregateIf overload. Checks run in a
// fixed order: ended environment, empty term list, lengths, terms, conditions; the first that
// fails decides the outcome.
template <class Condition, class... Form>
Term Env::conditionedAggregate(AggregatorType kind, const std::vector<Term>& terms,
                               const std::vector<Condition>& conditions, std::initializer_list<LengthCheck> lengths,
                               const char* foreignTermSuffix, const Form&... form)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    // With no terms the conditions and lengths are not looked at, so three conditions beside zero
    // terms still give the empty aggregate.
    if (terms.empty()) return made(env->aggregateEmpty(kind));
    // Entries are tested in the order the caller lists them. With 3 terms, 3 conditions and 2
    // cases, the condition count passes and the case count is refused.
    for (const LengthCheck& check : lengths)
        if (check.length != terms.size()) refuse(check.suffix);
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(terms.size());
    for (const Term& term : terms) {
        Vekton_Impl::TermWrapper* handle = term.ref().checked();
        // This loop repeats listHandles except for the outcome: a foreign term throws here, where
        // listHandles would end the process.
        if (handle->env != env) refuse(foreignTermSuffix);
        handles.push_back(handle);
    }
    using Wrapper = std::remove_const_t<std::remove_pointer_t<decltype(conditions.front().ref().raw())>>;
    // Wrapper is deduced from the pointer that raw() returns, so one body serves switch and
    // interval conditions. The decltype operand is not evaluated, so front() is not called.
    std::vector<Wrapper*> wrappers;
    wrappers.reserve(conditions.size());
    for (const Condition& condition : conditions) {
        // live() returns null for an empty reference, so this test must come before the wrapper is
        // dereferenced below.
        if (condition.ref().empty()) refuse(emptyConditionSuffix);
        Wrapper* wrapper = condition.ref().live();
        if (wrapper->condition->env != env) refuse(foreignConditionSuffix);
        wrappers.push_back(wrapper);
    }
    // handles and wrappers have equal length here, and position i in both belongs to terms[i].
    return made(env->aggregateIf(kind, handles, wrappers, form...));
}

// One case per term: terms[i] goes with conditions[i] and cases[i], so both lists must be as long
// as terms.
Term Env::aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                       const std::vector<SwitchCondition>& conditions, const std::vector<int>& cases)
{
    return conditionedAggregate(
        kind, terms, conditions,
        {{conditions.size(), switchCountSuffix}, {cases.size(), ": Number of Cases must match number of Terms!\n"}},
        ":  operator on terms that do not share the same environment!\n", cases);
}

// One caseIndex serves the whole list, which leaves only the number of conditions to check.
Term Env::aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                       const std::vector<SwitchCondition>& conditions, int caseIndex)
{
    return conditionedAggregate(kind, terms, conditions, {{conditions.size(), switchCountSuffix}},
                                "operator on terms that do not share the same environment!\n", caseIndex);
}

// Bounds are given per term, so lower and upper are length-checked like the conditions and reach
// the engine as whole vectors.
Term Env::aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                       const std::vector<IntervalCondition>& conditions, const std::vector<double>& lower,
                       const std::vector<double>& upper)
{
    return conditionedAggregate(kind, terms, conditions,
                                {{conditions.size(), intervalCountSuffix},
                                 {lower.size(), ": Number of Lower Bounds must match number of Terms!\n"},
                                 {upper.size(), ": Number of Upper Bounds must match number of Terms!\n"}},
                                ":  operator on terms that do not share the same environment!\n", lower, upper);
}

Term Env::aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                       const std::vector<IntervalCondition>& conditions, double low, double high)
{
    return conditionedAggregate(kind, terms, conditions, {{conditions.size(), intervalCountSuffix}},
                                ": operator on terms that do not share the same environment!\n", low, high);
}

// One partition and one set number apply to the whole list, so there are no lengths to compare.
// Terms go through listHandles, so a foreign term ends the process here, while a foreign partition
// throws.
Term Env::aggregate_if(AggregatorType kind, const std::vector<Term>& terms, const Partition& partition, int set)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    if (terms.empty()) return made(env->aggregateEmpty(kind));
    const auto handles = listHandles(terms, "aggregate_if operator on terms that do not share the same environment!\n");
    Vekton_Impl::PartitionWrapper* wrapper = partition.live();
    if (wrapper->env != env) refuse(foreignConditionSuffix);
    return made(env->aggregateIf(kind, handles, wrapper, set));
}

Term Env::scalar_product(const std::vector<Term>& a, const std::vector<Term>& b)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    // Sizes must be compared before the lists are joined, because the joined list no longer shows
    // where a ends.
    if (a.size() != b.size())
        Vekton_Impl::fatalExit(std::cerr, "ScalProd operator on vectors that do not match in size!\n");
    // Both factors travel as one list, a first and then b. For two vectors of 3 terms, entry i of
    // a sits at i and its partner from b at i + 3.
    std::vector<Term> pairs(a);
    pairs.insert(pairs.end(), b.begin(), b.end());
    return made(env->scalarProduct(
        listHandles(pairs, "ScalProd operator on terms that do not share the same environment!\n")));
}

// Works on the handles alone and does not consult the environment. No rows, or rows without
// columns, give an empty result.
std::vector<std::vector<Term>> Env::matrix_transpose(const std::vector<std::vector<Term>>& m)
{
    if (m.empty()) return {};
    const std::size_t columns = m.front().size();
    for (const auto& row : m)
        if (row.size() != columns) throw std::runtime_error("Input to transpose is not a matrix!\n");
    // The full shape is allocated first so the loops can assign by position: a 2 by 3 input
    // becomes 3 rows of 2, and m[1][2] lands in result[2][1].
    std::vector<std::vector<Term>> result(columns, std::vector<Term>(m.size()));
    for (std::size_t j = 0; j < columns; ++j)
        for (std::size_t k = 0; k < m.size(); ++k) result[j][k] = m[k][j];
    return result;
}

// Each result entry is the scalar product of a row of a and a column of b, so 2 by 3 times 3 by 2
// gives a 2 by 2 result. After `end` the shape is kept but every entry is an empty term.
std::vector<std::vector<Term>> Env::matrix_multiplication(const std::vector<std::vector<Term>>& a,
                                                          const std::vector<std::vector<Term>>& b)
{
    if (a.empty() || a.front().empty()) return {};
    const std::size_t n = a.front().size();
    // n is at least 1 here, so passing this test also means b has a first row to read p from.
    if (b.size() != n) throw std::runtime_error("Incompatible matrices for multiplication!\n");
    // Uneven rows throw here; left to scalar_product, a size mismatch would end the process.
    for (const auto& row : a)
        if (row.size() != n) throw std::runtime_error("Matrix A is not a valid matrix for multiplication!\n");
    const std::size_t p = b.front().size();
    if (p == 0) return {};
    for (const auto& row : b)
        if (row.size() != p) throw std::runtime_error("Matrix B is not a valid matrix for multiplication!\n");
    // Transposing once turns each column of b into a vector that scalar_product can take directly.
    const auto columns = matrix_transpose(b);
    std::vector<std::vector<Term>> result;
    result.reserve(a.size());
    for (const auto& row : a) {
        std::vector<Term> entries;
        entries.reserve(p);
        for (const auto& column : columns) entries.push_back(scalar_product(row, column));
        result.push_back(std::move(entries));
    }
    return result;
}

}  // namespace Vekton

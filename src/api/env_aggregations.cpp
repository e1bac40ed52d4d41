// Aggregation members of the facade over lists of terms, the scalar product
// and the matrix members built on it. After `end` they return the empty
// term; a term of another environment ends the process.

#include <iostream>
#include <stdexcept>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "engine/env.h"

namespace Vekton {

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
    if (terms.empty()) return made(env->aggregateEmpty(kind));
    const auto handles = listHandles(terms, "Aggregate operator on terms that do not share the same environment!\n");
    return made(env->aggregate(kind, handles));
}

Term Env::scalar_product(const std::vector<Term>& a, const std::vector<Term>& b)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    if (a.size() != b.size())
        Vekton_Impl::fatalExit(std::cerr, "ScalProd operator on vectors that do not match in size!\n");
    std::vector<Term> pairs(a);
    pairs.insert(pairs.end(), b.begin(), b.end());
    return made(env->scalarProduct(
        listHandles(pairs, "ScalProd operator on terms that do not share the same environment!\n")));
}

std::vector<std::vector<Term>> Env::matrix_transpose(const std::vector<std::vector<Term>>& m)
{
    if (m.empty()) return {};
    const std::size_t columns = m.front().size();
    for (const auto& row : m)
        if (row.size() != columns) throw std::runtime_error("Input to transpose is not a matrix!\n");
    std::vector<std::vector<Term>> result(columns, std::vector<Term>(m.size()));
    for (std::size_t j = 0; j < columns; ++j)
        for (std::size_t k = 0; k < m.size(); ++k) result[j][k] = m[k][j];
    return result;
}

std::vector<std::vector<Term>> Env::matrix_multiplication(const std::vector<std::vector<Term>>& a,
                                                          const std::vector<std::vector<Term>>& b)
{
    if (a.empty() || a.front().empty()) return {};
    const std::size_t n = a.front().size();
    if (b.size() != n) throw std::runtime_error("Incompatible matrices for multiplication!\n");
    for (const auto& row : a)
        if (row.size() != n) throw std::runtime_error("Matrix A is not a valid matrix for multiplication!\n");
    const std::size_t p = b.front().size();
    if (p == 0) return {};
    for (const auto& row : b)
        if (row.size() != p) throw std::runtime_error("Matrix B is not a valid matrix for multiplication!\n");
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

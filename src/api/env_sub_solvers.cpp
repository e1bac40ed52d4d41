// Sub-solver members of the facade: every handle is checked (non-empty, of
// this live environment); the shapes are checked by the environment.
#include "api/env.h"
#include "engine/env.h"

namespace Vekton {

// Keeps the outer order and converts each row with ownAll. Rows of different lengths are carried
// over as they are: one row of two terms and one of a single term give lists of lengths 2 and 1.
std::vector<std::vector<Vekton_Impl::TermWrapper*>> Env::ownRows(const std::vector<std::vector<Term>>& rows) const
{
    std::vector<std::vector<Vekton_Impl::TermWrapper*>> wrappers;
    wrappers.reserve(rows.size());
    for (const std::vector<Term>& row : rows) wrappers.push_back(ownAll(row));
    return wrappers;
}

// Both lp overloads end here; a null `condition` means the program is unconditional. The pointer
// is read only during this call, so passing the address of the caller's reference is enough.
LP Env::makeLp(const std::vector<Term>& objective, const std::vector<Term>& varBounds,
               const std::vector<Term>& rowBounds, const std::vector<std::vector<Term>>& matrix, bool maximize,
               const Term* condition)
{
    // The condition is resolved first, before requireEnv() and the other lists, so trouble with
    // its handle shows up ahead of theirs.
    Vekton_Impl::TermWrapper* c = condition != nullptr ? own(condition->ref()) : nullptr;
    // This local hides the member function made() for the rest of the body. The order in which the
    // list arguments are converted is unspecified in C++, so with several bad handles it is not
    // fixed which one is met first.
    Vekton_Impl::LPWrapper* made = requireEnv()->lp(ownAll(objective), ownAll(varBounds), ownAll(rowBounds),
                                                    ownRows(matrix), maximize, c);
    return LP(made, link_);
}

LP Env::lp(const std::vector<Term>& objective, const std::vector<Term>& varBounds, const std::vector<Term>& rowBounds,
           const std::vector<std::vector<Term>>& matrix, bool maximize)
{
    return makeLp(objective, varBounds, rowBounds, matrix, maximize, nullptr);
}

LP Env::lp(const std::vector<Term>& objective, const std::vector<Term>& varBounds, const std::vector<Term>& rowBounds,
           const std::vector<std::vector<Term>>& matrix, bool maximize, const Term& condition)
{
    return makeLp(objective, varBounds, rowBounds, matrix, maximize, &condition);
}

EQSystem Env::equation_system(const std::vector<std::vector<Term>>& matrix,
                              const std::vector<std::vector<Term>>& rhs)
{
    // The null last argument marks a system without a condition, as in makeLp.
    return EQSystem(requireEnv()->equationSystem(ownRows(matrix), ownRows(rhs), nullptr), link_);
}

EQSystem Env::equation_system(const std::vector<std::vector<Term>>& matrix, const std::vector<std::vector<Term>>& rhs,
                              const Term& condition)
{
    // Resolving the condition in its own statement puts its check before those of the matrix and
    // the right-hand sides.
    Vekton_Impl::TermWrapper* c = own(condition.ref());
    return EQSystem(requireEnv()->equationSystem(ownRows(matrix), ownRows(rhs), c), link_);
}

EQSystem Env::equation_system(const std::vector<Term>& nonzeros, const std::vector<int>& rows,
                              const std::vector<int>& columns, const std::vector<std::vector<Term>>& rhs)
{
    // The row and column numbers are plain ints and pass through unchanged; only the terms need
    // handles. Whether the three lists agree in length is not tested here.
    return EQSystem(requireEnv()->equationSystem(ownAll(nonzeros), rows, columns, ownRows(rhs), nullptr), link_);
}

EQSystem Env::equation_system(const std::vector<Term>& nonzeros, const std::vector<int>& rows,
                              const std::vector<int>& columns, const std::vector<std::vector<Term>>& rhs,
                              const Term& condition)
{
    Vekton_Impl::TermWrapper* c = own(condition.ref());
    return EQSystem(requireEnv()->equationSystem(ownAll(nonzeros), rows, columns, ownRows(rhs), c), link_);
}

}  // namespace Vekton

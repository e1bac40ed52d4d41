// Operator members of the facade. After `end`, and for an empty handle, they
// return the empty term; a term of another environment ends the process.

#include <iostream>
#include <variant>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "core/value.h"
#include "engine/env.h"

namespace Vekton {

Term Env::unary(int code, const Term& x)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr || x.ref().empty()) return Term();
    Vekton_Impl::TermWrapper* handle = x.ref().live();
    if (handle->env != env)
        Vekton_Impl::fatalExit(std::cerr, "Unary operator on term that does not belong to the invoking environment!\n");
    return made(Vekton_Impl::TermWrapper::makeUnary(code, handle));
}

Term Env::binary(int code, const Operand& a, const Operand& b)
{
    Vekton_Impl::Env* env = impl();
    const Term* terms[] = {std::get_if<Term>(&a), std::get_if<Term>(&b)};
    if (env == nullptr) return Term();
    for (const Term* term : terms)
        if (term != nullptr && term->ref().empty()) return Term();
    Vekton_Impl::TermWrapper* handles[] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        if (terms[i] != nullptr) handles[i] = terms[i]->ref().live();
    for (Vekton_Impl::TermWrapper* handle : handles)
        if (handle != nullptr && handle->env != env)
            Vekton_Impl::fatalExit(std::cerr, "Binary operator on terms that do not share the same environment!\n");
    if (handles[0] == nullptr)
        return made(Vekton_Impl::TermWrapper::makeBinaryConstLeft(code, valueOf(std::get<Number>(a)), handles[1]));
    if (handles[1] == nullptr)
        return made(Vekton_Impl::TermWrapper::makeBinaryConstRight(code, handles[0], valueOf(std::get<Number>(b))));
    return made(Vekton_Impl::TermWrapper::makeBinary(code, handles[0], handles[1]));
}

}  // namespace Vekton

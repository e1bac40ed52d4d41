// Tensor members of the facade: tensors of terms and of constants, and the
// index term that reads one element of a tensor.

#include <iostream>
#include <stdexcept>

#include "api/env.h"
#include "api/fatal_exit.h"
#include "api/term_wrapper.h"
#include "engine/env.h"
#include "structures/tensor.h"

namespace Vekton {

// Both failures end the process with a text chosen by the caller, so one check can serve several
// callers. The null test must precede the comparison, which reads through the handle.
Vekton_Impl::TermWrapper* Env::tensorElement(const Term& element, const ElementTexts& texts) const
{
    Vekton_Impl::TermWrapper* handle = element.ref().live();
    if (handle == nullptr) Vekton_Impl::fatalExit(std::cerr, texts.empty);
    if (handle->env != impl()) Vekton_Impl::fatalExit(std::cerr, texts.foreign);
    return handle;
}

Tensor Env::tensorOfTerms(const Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>& handles)
{
    return Tensor(requireEnv()->tensor(handles), link_);
}

template <class T>
Tensor Env::constantTensor(Vekton_Impl::NdArray<T> constants)
{
    // The array is taken by value and moved on, so a caller that gives up its array need not pay
    // for a copy of the elements at this step.
    return Tensor(requireEnv()->constantTensor(std::move(constants)), link_);
}

// Element types available to other sources; the template body is defined here, so a further type
// needs its own line.
template Tensor Env::constantTensor(Vekton_Impl::NdArray<long long> constants);
template Tensor Env::constantTensor(Vekton_Impl::NdArray<double> constants);
template Tensor Env::constantTensor(Vekton_Impl::NdArray<bool> constants);

// Failures throw here, unlike in tensorElement, and the first bad index in the list decides which
// message appears.
std::vector<Vekton_Impl::TermWrapper*> Env::indexHandles(const std::vector<Term>& indices) const
{
    std::vector<Vekton_Impl::TermWrapper*> handles;
    handles.reserve(indices.size());
    for (const Term& index : indices) {
        Vekton_Impl::TermWrapper* handle = index.ref().live();
        if (handle == nullptr) throw std::runtime_error("Index vector is compromised\n");
        if (handle->env != impl())
            throw std::runtime_error("Index operator on terms that do not share the same environment!\n");
        handles.push_back(handle);
    }
    return handles;
}

Term Env::index(const std::vector<Term>& indices, const Tensor& tensor)
{
    Vekton_Impl::Env* env = impl();
    if (env == nullptr) return Term();
    const std::vector<Vekton_Impl::TermWrapper*> handles = indexHandles(indices);
    // This test comes before the link is followed below. The indices have already been checked, so
    // a bad index is reported ahead of an empty tensor.
    if (tensor.wrapper() == nullptr) throw std::runtime_error("Tensor is empty!\n");
    // Tensors are matched by link instead of by wrapper environment. A different link whose
    // environment is null belongs to one that has ended and gets that message; otherwise the
    // tensor belongs to another live environment.
    if (tensor.link() != link_) {
        if (tensor.link()->env == nullptr) throw std::runtime_error(Vekton_Impl::environmentEndedText);
        throw std::runtime_error("Index operator on a tensor that does not share the same environment!\n");
    }
    return made(env->index(handles, tensor.wrapper()));
}

}  // namespace Vekton

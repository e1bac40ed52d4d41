#pragma once
// The lifetime rule of callback objects: the environment that a user-defined
// term or sampler was made in holds a reference to the Python object behind
// its callback until the environment ends, whatever the script does with its
// own references (and whether or not the Python Env object lives on).
#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

#include "api/env.h"
#include "engine/env.h"

namespace Vekton {

// Makes env's environment (when it lives) hold the Python object behind callback until it ends.
template <class Callback>
void keepUntilEnd(Env& env, Callback& callback)
{
    Vekton_Impl::Env* impl = env.impl();
    if (impl == nullptr) return;
    auto* owner = new pybind11::object(pybind11::cast(&callback, pybind11::return_value_policy::reference));
    impl->keepUntilEnd(std::shared_ptr<void>(owner, [](void* held) {
        pybind11::gil_scoped_acquire gil;
        delete static_cast<pybind11::object*>(held);
    }));
}

// A binding of a member that takes (terms, callback, ...): it calls the
// member and then keeps the callback until the environment ends. Only a
// call that succeeded made something that uses the callback.
template <class Result, class Callback, class... Rest>
auto keepingCallback(Result (Env::*member)(const std::vector<Term>&, Callback&, Rest...))
{
    return [member](Env& env, const std::vector<Term>& terms, Callback& callback, Rest... rest) {
        Result result = (env.*member)(terms, callback, rest...);
        keepUntilEnd(env, callback);
        return result;
    };
}

}  // namespace Vekton

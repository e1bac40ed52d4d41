#pragma once
// The trampolines of the callback interfaces: the native object behind every
// Python instance of a callback class. Each operation takes the interpreter
// lock, looks up the Python method of its name on the instance that owns it
// (a method inherited from the bound class does not count) and calls it,
// converting the arguments to new Python objects and the result back with
// implicit conversions; a result that does not convert raises PyExp naming
// the method. Without an override a pure operation raises "Tried to
// call pure virtual function \"<class>::<name>\"", and inc_evaluate and
// inc_recompute run their defaults; but an evaluator whose incremental()
// answers True must define the method that answers incremental evaluations.
// A Python exception raised by the method leaves as
// pybind11::error_already_set and reaches the caller unchanged.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/user_callbacks.h"

namespace Vekton {

namespace callback_call {

// The name of each bound callback class, for the texts.
template <class Interface>
constexpr const char* classOf = "";
template <> constexpr const char* classOf<UserEvalTerm> = "UserEvalTerm";
template <> constexpr const char* classOf<UserEvalVector> = "UserEvalVector";
template <> constexpr const char* classOf<UserTermFactory> = "UserTermFactory";
template <> constexpr const char* classOf<UserStochTerm> = "UserStochTerm";
template <> constexpr const char* classOf<UserStochVector> = "UserStochVector";
template <> constexpr const char* classOf<UserDistribution> = "UserDistribution";
template <> constexpr const char* classOf<UserVectorDistribution> = "UserVectorDistribution";

// "Class.name" of the Python method `method` named `name`, the class being
// the callback object's, for the texts.
inline std::string qualifiedName(const pybind11::function& method, const char* name)
{
    const pybind11::object owner = pybind11::getattr(method, "__self__", pybind11::none());
    if (owner.is_none()) return name;
    return std::string(pybind11::str(pybind11::type::handle_of(owner).attr("__name__"))) + "." + name;
}

// Converts what the Python method `method` (named `name`) returned to T,
// described to the user as `expected`; a result of another type raises a
// std::runtime_error naming the method.
template <class T>
T converted(const pybind11::function& method, const pybind11::object& result, const char* name,
            const char* expected)
{
    try {
        return pybind11::cast<T>(result);
    } catch (const std::runtime_error&) {  // a cast error, or a reference cast error for None
        const std::string got = pybind11::str(pybind11::type::handle_of(result).attr("__name__"));
        throw std::runtime_error(qualifiedName(method, name) + "() must return " + expected + ", not " + got + "\n");
    }
}

// The Python override `name` of `self`; without one, the pure-function
// text. Called with the interpreter lock held.
template <class Interface>
pybind11::function pureOverride(const Interface* self, const char* name)
{
    pybind11::function method = pybind11::get_override(self, name);
    if (!method)
        pybind11::pybind11_fail("Tried to call pure virtual function \"" + std::string(classOf<Interface>) + "::" +
                                name + "\"");
    return method;
}

// Calls the Python override `name` of `self` and converts its result to T
// (see pureOverride and converted).
template <class T, class Interface, class... Args>
T call(const Interface* self, const char* name, const char* expected, Args&&... args)
{
    pybind11::gil_scoped_acquire gil;
    pybind11::function method = pureOverride(self, name);
    return converted<T>(method, method(std::forward<Args>(args)...), name, expected);
}

// Calls the Python override `name` of `self`, when its class defines one,
// and converts its result to T; otherwise `fallback`, the native default,
// with the same arguments. One lookup under one interpreter lock.
template <class T, class Interface, class Fallback, class... Args>
T callOrDefault(const Interface* self, const char* name, const char* expected, Fallback fallback, Args&&... args)
{
    pybind11::gil_scoped_acquire gil;
    pybind11::function method = pybind11::get_override(self, name);
    if (!method) return fallback(std::forward<Args>(args)...);
    return converted<T>(method, method(std::forward<Args>(args)...), name, expected);
}

// The answer of the Python `incremental` of an evaluator. One that answers
// True must define `answering`, the method of incremental evaluations: the
// default body would silently give every incremental evaluation no change.
template <class Interface>
bool incremental(const Interface* self, const char* answering)
{
    pybind11::gil_scoped_acquire gil;
    pybind11::function method = pureOverride(self, "incremental");
    const bool answer = converted<bool>(method, method(), "incremental", "a bool");
    if (answer && !pybind11::get_override(self, answering))
        throw std::runtime_error(qualifiedName(method, "incremental") + "() returned True, but the class defines no " +
                                 answering + "(): define " + answering + "() or let incremental() return False\n");
    return answer;
}

}  // namespace callback_call

class PyUserEvalTerm : public UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override
    {
        return callback_call::call<double>(base(), "evaluate", "a float", std::move(inputs));
    }
    double inc_evaluate(std::vector<int> changed, std::vector<double> previous, std::vector<double> current) override
    {
        auto standard = [this](std::vector<int> c, std::vector<double> p, std::vector<double> n) {
            return UserEvalTerm::inc_evaluate(std::move(c), std::move(p), std::move(n));
        };
        return callback_call::callOrDefault<double>(base(), "inc_evaluate", "a float", standard, std::move(changed),
                                                    std::move(previous), std::move(current));
    }
    bool incremental() override { return callback_call::incremental(base(), "inc_evaluate"); }

private:
    const UserEvalTerm* base() const { return this; }
};

class PyUserEvalVector : public UserEvalVector {
public:
    using Changes = std::pair<std::vector<int>, std::vector<double>>;

    std::vector<double> recompute(std::vector<double> inputs) override
    {
        return callback_call::call<std::vector<double>>(base(), "recompute", "a list of floats", std::move(inputs));
    }
    Changes inc_recompute(std::vector<int> changed, std::vector<double> previous,
                          std::vector<double> current) override
    {
        auto standard = [this](std::vector<int> c, std::vector<double> p, std::vector<double> n) {
            return UserEvalVector::inc_recompute(std::move(c), std::move(p), std::move(n));
        };
        return callback_call::callOrDefault<Changes>(base(), "inc_recompute",
                                                     "a tuple of a list of ints and a list of floats", standard,
                                                     std::move(changed), std::move(previous), std::move(current));
    }
    bool incremental() override { return callback_call::incremental(base(), "inc_recompute"); }

private:
    const UserEvalVector* base() const { return this; }
};

// Keeps every evaluator it returns alive as long as the factory lives, so
// that the terms that borrow them outlive any Python reference the script
// drops (the environment keeps the factory until it ends).
class PyUserTermFactory : public UserTermFactory {
public:
    UserEvalTerm& create_user_evaluator() override
    {
        pybind11::gil_scoped_acquire gil;
        const char* name = "create_user_evaluator";
        pybind11::function method = callback_call::pureOverride<UserTermFactory>(this, name);
        pybind11::object evaluator = method();
        UserEvalTerm& native = callback_call::converted<UserEvalTerm&>(method, evaluator, name, "a UserEvalTerm");
        created.push_back(std::move(evaluator));
        return native;
    }

private:
    std::vector<pybind11::object> created;  // every evaluator returned so far
};

class PyUserStochTerm : public UserStochTerm {
public:
    std::vector<double> sample_n(std::vector<double> features, int count) override
    {
        return callback_call::call<std::vector<double>, UserStochTerm>(this, "sample_n", "a list of floats",
                                                                       std::move(features), count);
    }
};

class PyUserStochVector : public UserStochVector {
public:
    std::vector<std::vector<double>> sample_n(std::vector<double> features, int count) override
    {
        return callback_call::call<std::vector<std::vector<double>>, UserStochVector>(
            this, "sample_n", "a list of lists of floats", std::move(features), count);
    }
};

class PyUserDistribution : public UserDistribution {
public:
    std::vector<double> sample_n(int count) override
    {
        return callback_call::call<std::vector<double>, UserDistribution>(this, "sample_n", "a list of floats", count);
    }
};

class PyUserVectorDistribution : public UserVectorDistribution {
public:
    std::vector<std::vector<double>> sample_n(int count) override
    {
        return callback_call::call<std::vector<std::vector<double>>, UserVectorDistribution>(
            this, "sample_n", "a list of lists of floats", count);
    }
};

}  // namespace Vekton

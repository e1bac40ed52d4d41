#pragma once
// The trampolines of the callback interfaces: the native object behind every
// Python instance of a callback class. Each operation takes the interpreter
// lock, looks up the Python method of its name on the instance that owns it
// (a method inherited from the bound class does not count) and calls it,
// converting the arguments to new Python objects and the result back with
// implicit conversions. Without an override a pure operation raises "Tried
// to call pure virtual function \"<class>::<name>\"", and inc_evaluate and
// inc_recompute run their defaults. A Python exception raised by the method
// leaves as pybind11::error_already_set and reaches the caller unchanged.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <utility>
#include <vector>

#include "api/user_callbacks.h"

namespace Vekton {

class PyUserEvalTerm : public UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override
    {
        PYBIND11_OVERRIDE_PURE(double, UserEvalTerm, evaluate, std::move(inputs));
    }
    double inc_evaluate(std::vector<int> changed, std::vector<double> previous, std::vector<double> current) override
    {
        PYBIND11_OVERRIDE(double, UserEvalTerm, inc_evaluate, std::move(changed), std::move(previous),
                          std::move(current));
    }
    bool incremental() override { PYBIND11_OVERRIDE_PURE(bool, UserEvalTerm, incremental, ); }
};

class PyUserEvalVector : public UserEvalVector {
public:
    using Changes = std::pair<std::vector<int>, std::vector<double>>;

    std::vector<double> recompute(std::vector<double> inputs) override
    {
        PYBIND11_OVERRIDE_PURE(std::vector<double>, UserEvalVector, recompute, std::move(inputs));
    }
    Changes inc_recompute(std::vector<int> changed, std::vector<double> previous,
                          std::vector<double> current) override
    {
        PYBIND11_OVERRIDE(Changes, UserEvalVector, inc_recompute, std::move(changed), std::move(previous),
                          std::move(current));
    }
    bool incremental() override { PYBIND11_OVERRIDE_PURE(bool, UserEvalVector, incremental, ); }
};

// Keeps every evaluator it returns alive as long as the factory lives, so
// that the terms that borrow them outlive any Python reference the script
// drops (the environment keeps the factory until it ends).
class PyUserTermFactory : public UserTermFactory {
public:
    UserEvalTerm& create_user_evaluator() override
    {
        pybind11::gil_scoped_acquire gil;
        pybind11::function override =
            pybind11::get_override(static_cast<const UserTermFactory*>(this), "create_user_evaluator");
        if (!override) pybind11::pybind11_fail("Tried to call pure virtual function \"UserTermFactory::create_user_evaluator\"");
        pybind11::object evaluator = override();
        UserEvalTerm& native = evaluator.cast<UserEvalTerm&>();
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
        PYBIND11_OVERRIDE_PURE(std::vector<double>, UserStochTerm, sample_n, std::move(features), count);
    }
};

class PyUserStochVector : public UserStochVector {
public:
    std::vector<std::vector<double>> sample_n(std::vector<double> features, int count) override
    {
        PYBIND11_OVERRIDE_PURE(std::vector<std::vector<double>>, UserStochVector, sample_n, std::move(features),
                               count);
    }
};

class PyUserDistribution : public UserDistribution {
public:
    std::vector<double> sample_n(int count) override
    {
        PYBIND11_OVERRIDE_PURE(std::vector<double>, UserDistribution, sample_n, count);
    }
};

class PyUserVectorDistribution : public UserVectorDistribution {
public:
    std::vector<std::vector<double>> sample_n(int count) override
    {
        PYBIND11_OVERRIDE_PURE(std::vector<std::vector<double>>, UserVectorDistribution, sample_n, count);
    }
};

}  // namespace Vekton

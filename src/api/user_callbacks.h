#pragma once

#include <utility>
#include <vector>

// The callback interfaces through which user code (Python subclasses, through
// the bindings' trampolines) computes terms and samples. They hold no data;
// the engine borrows them by pointer and never owns or deletes them. Lists are
// passed and returned by value.

namespace Vekton {

// The evaluator of a user-defined term. Before every evaluation the term asks
// `incremental`; a full evaluation calls `evaluate` with every input value,
// an incremental one `inc_evaluate` with the inputs reported changed.
class UserEvalTerm {
public:
    // The term's value from the values of all inputs, in input order.
    virtual double evaluate(std::vector<double> inputs) = 0;
    // The term's new value from the changed input positions (in order of
    // report, repeats kept) and their previous and current values; 0.0 by default.
    virtual double inc_evaluate(std::vector<int> changed, std::vector<double> previous, std::vector<double> current)
    {
        (void)changed, (void)previous, (void)current;
        return 0.0;
    }
    // True when inc_evaluate may answer an incremental evaluation.
    virtual bool incremental() = 0;
    virtual ~UserEvalTerm() = default;
};

// The evaluator of a user-defined vector, with the protocol of UserEvalTerm.
class UserEvalVector {
public:
    // The outputs' values from the values of all inputs; output k takes element k.
    virtual std::vector<double> recompute(std::vector<double> inputs) = 0;
    // The positions of the outputs that change and their new values, from
    // the changed inputs; no change by default.
    virtual std::pair<std::vector<int>, std::vector<double>> inc_recompute(std::vector<int> changed,
                                                                            std::vector<double> previous,
                                                                            std::vector<double> current)
    {
        (void)changed, (void)previous, (void)current;
        return {};
    }
    // True when inc_recompute may answer an incremental evaluation.
    virtual bool incremental() = 0;
    virtual ~UserEvalVector() = default;
};

// Makes one evaluator per copy of a user-defined term.
class UserTermFactory {
public:
    virtual ~UserTermFactory() = default;
    // A new evaluator for one copy; its owner keeps it alive while the environment lives.
    virtual UserEvalTerm& create_user_evaluator() = 0;
};

// Makes one evaluator per copy of a user-defined vector (native callers only).
class UserVectorFactory {
public:
    virtual ~UserVectorFactory() = default;
    // A new evaluator for one copy; its owner keeps it alive while the environment lives.
    virtual UserEvalVector& create_user_evaluator() = 0;
};

// The sampler of a user-defined stochastic term.
class UserStochTerm {
public:
    // count samples drawn for the feature values.
    virtual std::vector<double> sample_n(std::vector<double> features, int count) = 0;
    virtual ~UserStochTerm() = default;
};

// The sampler of a user-defined stochastic vector.
class UserStochVector {
public:
    // count samples drawn for the feature values, each one value per component.
    virtual std::vector<std::vector<double>> sample_n(std::vector<double> features, int count) = 0;
    virtual ~UserStochVector() = default;
};

// The sampler of user random data.
class UserDistribution {
public:
    // count samples, one per future.
    virtual std::vector<double> sample_n(int count) = 0;
    virtual ~UserDistribution() = default;
};

// The sampler of a user random vector.
class UserVectorDistribution {
public:
    // count samples, one row per future, each row one value per component.
    virtual std::vector<std::vector<double>> sample_n(int count) = 0;
    virtual ~UserVectorDistribution() = default;
};

}  // namespace Vekton

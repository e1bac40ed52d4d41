#pragma once

// Native user evaluators that record every call, for tests of the terms that
// call them. Each answers `incremental` with a settable flag and computes
// the sum of its inputs (kept from the changes when incremental).

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/user_callbacks.h"

namespace testsupport {

// One call into an evaluator: its name and the lists it received.
struct UserCall {
    std::string name;
    std::vector<int> positions;
    std::vector<double> previous;
    std::vector<double> current;  // all inputs for a full call
    bool operator==(const UserCall& o) const {
        return name == o.name && positions == o.positions && previous == o.previous && current == o.current;
    }
};

// A summing term evaluator; throws "evaluator failed" while `failing` is set.
class SumEvaluator : public Vekton::UserEvalTerm {
public:
    double evaluate(std::vector<double> inputs) override {
        calls.push_back({"evaluate", {}, {}, inputs});
        if (failing) throw std::runtime_error("evaluator failed");
        sum = 0;
        for (double x : inputs) sum += x;
        return sum;
    }
    double inc_evaluate(std::vector<int> changed, std::vector<double> previous, std::vector<double> current) override {
        calls.push_back({"inc_evaluate", changed, previous, current});
        if (failing) throw std::runtime_error("evaluator failed");
        for (std::size_t k = 0; k < changed.size(); ++k) sum += current[k] - previous[k];
        return sum;
    }
    bool incremental() override {
        calls.push_back({"incremental", {}, {}, {}});
        return answer;
    }
    std::vector<UserCall> calls;
    bool answer = true;
    bool failing = false;
    double sum = 0;
};

// A vector evaluator whose results the test sets: `values` for recompute,
// `changes` for inc_recompute.
class ScriptedVector : public Vekton::UserEvalVector {
public:
    std::vector<double> recompute(std::vector<double> inputs) override {
        calls.push_back({"recompute", {}, {}, inputs});
        return values;
    }
    std::pair<std::vector<int>, std::vector<double>> inc_recompute(std::vector<int> changed,
                                                                   std::vector<double> previous,
                                                                   std::vector<double> current) override {
        calls.push_back({"inc_recompute", changed, previous, current});
        return changes;
    }
    bool incremental() override {
        calls.push_back({"incremental", {}, {}, {}});
        return answer;
    }
    std::vector<UserCall> calls;
    std::vector<double> values;
    std::pair<std::vector<int>, std::vector<double>> changes;
    bool answer = true;
};

}  // namespace testsupport

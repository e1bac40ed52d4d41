#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ZORBELIB/eval.h"
#include "ZORBELIB/shuffle_order.h"
#include "ZORBELIB/variable.h"

namespace TestSupport {

// Nesting depth of calls into a FunctionEval; allocation counters use it to
// leave the evaluator's own allocations out.
inline int evaluatorDepth = 0;

// A deterministic model over plain functions of the variable values, for
// driving the search without an environment. The score is `target` (the
// objective when not given); permutation positions move by swaps as in the
// environment. Every move and assignment can be logged for comparing runs.
class FunctionEval : public Corrobane::Eval {
public:
    using Function = std::function<double(const std::vector<double>&)>;

    FunctionEval(std::vector<Corrobane::Variable> records, std::vector<double> start, Function objective)
        : values(std::move(start)), records(std::move(records)), objective(std::move(objective)) {
        for (auto& record : this->records) pointers.push_back(&record);
    }

    // Records in variable order, as the search takes them.
    Corrobane::Variable* const* variables() const { return pointers.data(); }
    int size() const { return static_cast<int>(values.size()); }

    // Adds a permutation of `count` positions starting at `first` (records and values 0..count-1).
    void addPermutation(int first, int count) {
        const int number = static_cast<int>(permutationFirst.size());
        permutationFirst.push_back(first);
        permutationCount.push_back(count);
        for (int k = 0; k < count; ++k) {
            Corrobane::Variable& record = records[first + k];
            record.type = Corrobane::positionType;
            record.lower = 0;
            record.upper = count - 1;
            record.range = count - 1;
            record.group = number;
            record.member = k;
            record.values = Corrobane::ValueList::range(0, static_cast<std::size_t>(count));
            record.valuesCopy = record.values;
        }
    }

    // Makes records first..first+count-1 the weights of one convex combination.
    void addCombination(int first, int count) {
        for (int k = 0; k < count; ++k) {
            Corrobane::Variable& record = records[first + k];
            record.type = Corrobane::weightType;
            record.lower = 0;
            record.upper = 1;
            record.range = 1;
            record.group = count;
            record.member = k;
        }
    }

    Function target;            // the score; the objective when empty
    Function violation;         // total violation; none when empty
    std::int64_t constraints = 0;
    bool maximizing = false;
    bool feasibilityPhase = false;
    bool logging = false;
    std::vector<double> log;    // every move (i, x, j, y) and every assignment's values, when logging
    std::vector<double> values; // the current assignment
    int removalCalls = 0;
    bool shrinkingLists = false;  // each removal drops every list's last value (down to two)
    bool stochastic = false;    // claims sampled futures (they are all the same here)
    int resampleCalls = 0;
    std::int64_t evaluations = 0;  // moves and assignments scored, a clock for the search to count

    double unsupportedOp198(int, double) override { throw std::runtime_error("unsupported"); }
    double evaluateMove(int i, double x, int j, double y, bool, bool) override {
        const Guard guard;
        ++evaluations;
        if (logging) log.insert(log.end(), {-1.0, double(i), x, double(j), y});
        if (j >= 0 && !(j == i && records[i].type != Corrobane::positionType)) setOne(j, y);
        setOne(i, x);
        return score();
    }
    double evaluateSolution(const double x[], bool, bool) override {
        const Guard guard;
        ++evaluations;
        values.assign(x, x + values.size());
        if (logging) {
            log.push_back(-2.0);
            log.insert(log.end(), values.begin(), values.end());
        }
        return score();
    }
    void setVariable(int i, double x) override { values[i] = rounded(i, x); }
    void resampleFutures() override { ++resampleCalls; }
    double unsupportedOp105(const double[]) override { throw std::runtime_error("unsupported"); }
    bool safeEvalcheck() override { return true; }
    void unsupportedOp101() override { throw std::runtime_error("unsupported"); }
    std::int64_t numberOfConstraints() override { return constraints; }
    std::vector<int> permutationSizes() override { return permutationCount; }
    void readPermutations(int* positions[], int* elements[]) override {
        for (std::size_t p = 0; p < permutationFirst.size(); ++p)
            for (int k = 0; k < permutationCount[p]; ++k) {
                const int a = static_cast<int>(values[permutationFirst[p] + k]);
                positions[p][k] = a;
                elements[p][a] = k;
            }
    }
    bool permutationsValid(const double x[]) override {
        for (std::size_t p = 0; p < permutationFirst.size(); ++p) {
            std::vector<bool> taken(permutationCount[p], false);
            for (int k = 0; k < permutationCount[p]; ++k) {
                const int a = static_cast<int>(x[permutationFirst[p] + k]);
                if (a < 0 || a >= permutationCount[p] || taken[a]) return false;
                taken[a] = true;
            }
        }
        return true;
    }
    double objectiveValue(bool) override {
        const Guard guard;
        return objective(values);
    }
    double variableValue(int i) override { return values[i]; }
    bool isMaximizing() override { return maximizing; }
    bool inFeasibilityPhase() override { return feasibilityPhase; }
    double infeasibilityValue(bool) override {
        const Guard guard;
        if (!violation) return 0;
        const double v = violation(values);
        return v + 1e-7 < 0.001 ? 0 : v;
    }
    void applyCategoricalRemovals() override {
        ++removalCalls;
        if (!shrinkingLists) return;
        for (auto& record : records) {
            if (record.type != Corrobane::listType || record.values.size() <= 2) continue;
            // A fresh block, so that a search holding on to the old one reads freed memory.
            record.values = std::vector<std::int64_t>(record.values.begin(), record.values.end() - 1);
        }
    }
    void unsupportedOp197() override { throw std::runtime_error("unsupported"); }
    double evaluateAssignment(const double[], bool) override { return 0; }
    void updatePenaltyWeights() override {}
    void applyPenaltyWeights() override {}
    void addBoundPenalty() override {}
    bool rebuildPenaltyTerms() override { return false; }
    void halvePenaltyWeights() override {}
    bool hasBoundPenalty() override { return false; }
    void resetPenaltyWeights() override {}
    bool isStochastic() override { return stochastic; }
    // The first nGuided + nRandom variables of a random order (no priorities).
    const std::vector<int>& selectMoveVariables(int nGuided, int nRandom, bool) override {
        const Guard guard;
        const int n = size();
        Corrobane::ShuffleOrder order(n);
        order.shuffle();
        const int count = std::min(n, nGuided + nRandom);
        selected.assign(order.order, order.order + count);
        return selected;
    }

private:
    struct Guard {
        Guard() { ++evaluatorDepth; }
        ~Guard() { --evaluatorDepth; }
    };

    double rounded(int i, double x) const {
        const int type = records[i].type;
        return type == Corrobane::continuousType || type == Corrobane::weightType ? x : std::round(x);
    }
    // Sets one variable; a position swaps with the variable holding the new position.
    void setOne(int i, double x) {
        if (records[i].type != Corrobane::positionType) {
            values[i] = rounded(i, x);
            return;
        }
        const int first = i - records[i].member;
        const double old = values[i];
        const double wanted = std::round(x);
        for (int k = 0; k < permutationCount[records[i].group]; ++k)
            if (values[first + k] == wanted) values[first + k] = old;
        values[i] = wanted;
    }
    double score() {
        const Function& f = target ? target : objective;
        return f(values);
    }

    std::vector<Corrobane::Variable> records;
    std::vector<Corrobane::Variable*> pointers;
    Function objective;
    std::vector<int> permutationFirst;
    std::vector<int> permutationCount;
    std::vector<int> selected;  // the last selection of move variables
};

}  // namespace TestSupport

/*
 * Solves linear systems that share one matrix and redoes only as much work as the changed inputs
 * demand. An evaluation first brings the stored matrix and right-hand sides up to date, then tests
 * the condition, then solves, so changes that arrive while the term is switched off are still
 * recorded. Flags raised while loading or applying changes let solve() choose between a new
 * factorisation with every right-hand side and a re-solve of the listed ones. Results leave
 * through the status and solution outputs.
 */
#include "structures/lu_fact.h"

#include <utility>

#include "core/mutable_data.h"
#include "engine/env.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

const Value ownValue(false);

// Status output values.
constexpr long long switchedOff = -1, singular = 0, solved = 1;

}  // namespace

LUFact::LUFact(Env* e, std::vector<Term*> in, int size, int rhsCount, bool condition, int nonzeros,
               std::vector<int> rows, std::vector<int> columns)
    : Function(e, std::move(in)),
      n(size),
      nSquared(nonzeros > 0 ? 0 : size * size),
      nonzeroCount(nonzeros),
      r(rhsCount),
      hasCondition(condition),
      rowIndices(std::move(rows)),
      columnIndices(std::move(columns)),
      rhs(static_cast<std::size_t>(rhsCount), Eigen::VectorXd::Zero(size)),
      x(size),
      changedRhs(rhsCount, false) {
    // evaluateFull() picks the mode by testing this pointer, so it must be set before the call
    // that ends the constructor.
    if (nonzeroCount > 0) sparse = std::make_unique<SparseMatrix>(n, n);
    status = new MutableData(env, depth + 1, layer, Value(switchedOff, 0));
    status->deterministic = deterministic;
    solutions.resize(static_cast<std::size_t>(r));
    for (std::vector<MutableData*>& solution : solutions) {
        for (int i = 0; i < n; ++i) {
            auto* out = new MutableData(env, depth + 1, layer, Value(0LL, 0));
            out->deterministic = deterministic;
            solution.push_back(out);
        }
    }
    evaluateFull();
}

LUFact::~LUFact() = default;

bool LUFact::enabled() const { return !hasCondition || inputs.back()->current.toBool(); }

void LUFact::loadRightHandSides() {
    const int base = rhsBase();
    for (int j = 0; j < r; ++j) {
        changedRhs.insert(j);
        for (int i = 0; i < n; ++i) rhs[j](i) = in(base + j * n + i);
    }
}

void LUFact::loadSparse() {
    // Zeros stay as explicit entries, so each listed position exists and applyChanges() can
    // overwrite it in place.
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<std::size_t>(nonzeroCount));
    for (int k = 0; k < nonzeroCount; ++k) entries.emplace_back(rowIndices[k], columnIndices[k], in(k));
    sparse = std::make_unique<SparseMatrix>(n, n);
    sparse->setFromTriplets(entries.begin(), entries.end());
    sparse->makeCompressed();
    sparseLu = std::make_unique<SparseSolver>();
    loadRightHandSides();
    // The new solver holds no analysis yet, and factorize() runs one only when this flag is set.
    patternChanged = true;
    valuesChanged = true;
}

void LUFact::loadDense() {
    dense.resize(n, n);
    for (int k = 0; k < nSquared; ++k) dense(k / n, k % n) = in(k);
    loadRightHandSides();
    valuesChanged = true;
}

void LUFact::applyChanges() {
    const int base = rhsBase();
    for (int k : changedInputs) {
        // In dense mode with n = 3 and r = 2, base is 9 and inputs 9 to 14 are right-hand sides: k
        // = 13 gives j = 4 / 3 = 1 and row 4 % 3 = 1. A condition at index 15 matches no branch;
        // enabled() reads it directly.
        if (k >= base && k < base + r * n) {
            const int j = (k - base) / n;
            changedRhs.insert(j);
            rhs[j]((k - base) % n) = in(k);
        } else if (k < nonzeroCount) {
            const double a = in(k);
            const double b = inputs[k]->previous.toDouble();
            // A change from 2.0 to 3.0 keeps the analysis, while 2.0 to 0.0 asks for a new one.
            if ((a == 0.0) != (b == 0.0)) patternChanged = true;
            valuesChanged = true;
            sparse->coeffRef(rowIndices[k], columnIndices[k]) = a;
        } else if (k < nSquared && nonzeroCount == 0) {
            dense(k / n, k % n) = in(k);
            valuesChanged = true;
        }
    }
    changedInputs.clear();
}

bool LUFact::factorize() {
    ++factorizations;
    if (sparse) {
        if (patternChanged) {
            sparseLu->analyzePattern(*sparse);
            ++patternAnalyses;
            patternChanged = false;
        }
        sparseLu->factorize(*sparse);
        return sparseLu->info() == Eigen::Success;
    }
    denseLu.compute(dense);
    // The rank counts pivots above a threshold relative to the largest, so a nearly singular
    // matrix can also be reported as singular.
    return denseLu.rank() == n;
}

void LUFact::solveRhs(int j) {
    ++rhsSolves;
    if (sparse)
        x = sparseLu->solve(rhs[j]);
    else
        x = denseLu.solve(rhs[j]);
    for (int i = 0; i < n; ++i) solutions[j][i]->setValue(Value(x(i), 0));
}

void LUFact::solve() {
    if (valuesChanged) {
        // Cleared even if factorising fails: regular keeps the outcome, so later evaluations
        // without a coefficient change report singular without factorising again.
        valuesChanged = false;
        regular = factorize();
        if (!regular) {
            status->setValue(Value(singular, 0));
            return;
        }
        for (int j = 0; j < r; ++j) solveRhs(j);
    } else {
        if (!regular) {
            status->setValue(Value(singular, 0));
            return;
        }
        for (int c = 0; c < changedRhs.count; ++c) solveRhs(changedRhs.items()[c]);
    }
    changedRhs.clear();
    status->setValue(Value(solved, 0));
}

Value LUFact::evaluate(bool full) {
    if (full) return evaluateFull();
    applyChanges();
    if (!enabled())
        status->setValue(Value(switchedOff, 0));
    else
        solve();
    return ownValue;
}

void LUFact::resultLeaves(std::vector<Term*>& leaves) const {
    appendLeaves({status}, leaves);
    for (const std::vector<MutableData*>& solution : solutions) appendLeaves(solution, leaves);
}

Value LUFact::evaluateFull() {
    changedInputs.clear();
    if (sparse)
        loadSparse();
    else
        loadDense();
    if (!enabled())
        status->setValue(Value(switchedOff, 0));
    else
        solve();
    return ownValue;
}

}  // namespace Vekton_Impl

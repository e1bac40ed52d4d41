#pragma once

#include <memory>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include "ZORBELIB/index_set.h"
#include "core/function.h"
#include "core/term.h"
#include "core/value.h"

namespace Vekton_Impl {

class MutableData;

// The linear systems A x_j = b_j for one n x n matrix A and r right-hand
// sides over input terms, solved by LU factorisation. Sparse mode (a list of
// nonzero positions; sparse LU with COLAMD ordering) or dense mode (all n·n
// entries row by row; LU with full pivoting), fixed at construction. Inputs:
// the matrix entries, then right-hand side j's entries at base + j·n, then
// the condition when there is one. Between evaluations the stored matrix and
// right-hand sides hold the inputs as last applied; valuesChanged says the
// held factorisation is older than the matrix, patternChanged (sparse) that
// a coefficient moved between exactly zero and non-zero since the last
// analysis, and changedRhs lists the right-hand sides not solved since they
// changed. An evaluation applies the changed inputs, then refactorises only
// when a coefficient changed, else re-solves only the listed right-hand
// sides. These flags survive a disabled or singular evaluation. The outputs
// (status, then each solution) are leaves written through setValue; the term
// has no value of its own.
class LUFact : public Function {
public:
    // Registers with the inputs, makes the outputs and solves the system.
    // nonzeroCount 0 selects the dense mode; the factory has checked sizes and indices.
    LUFact(Env* env, std::vector<Term*> inputs, int n, int r, bool hasCondition, int nonzeroCount,
           std::vector<int> rowIndices, std::vector<int> columnIndices);
    ~LUFact() override;

    // Applies the changed inputs and solves what they require; full rebuilds; returns false.
    DataStructures::Value evaluate(bool full) override;
    // Reloads matrix and right-hand sides from the inputs and solves everything; returns false.
    DataStructures::Value evaluateFull() override;
    // The status and every solution's entries.
    void resultLeaves(std::vector<Term*>& leaves) const override;

    int n;
    int nSquared;      // n·n in the dense mode, 0 in the sparse mode
    int nonzeroCount;  // 0 in the dense mode
    int r;             // number of right-hand sides
    bool hasCondition;
    MutableData* status = nullptr;  // -1 off or not yet solved, 0 singular, 1 solved
    std::vector<std::vector<MutableData*>> solutions;  // solutions[j][i]: entry i of the solution of rhs j
    std::vector<int> rowIndices;
    std::vector<int> columnIndices;
    long long patternAnalyses = 0;  // sparse pattern analyses so far
    long long factorizations = 0;   // factorisations so far
    long long rhsSolves = 0;        // right-hand sides solved so far

private:
    using SparseMatrix = Eigen::SparseMatrix<double>;
    using SparseSolver = Eigen::SparseLU<SparseMatrix, Eigen::COLAMDOrdering<int>>;

    // Input k as a double.
    double in(int k) const { return inputs[static_cast<std::size_t>(k)]->current.toDouble(); }
    // First right-hand-side input.
    int rhsBase() const { return nonzeroCount > 0 ? nonzeroCount : nSquared; }
    // True when the system has no condition or its condition holds.
    bool enabled() const;
    // Copies every right-hand side from the inputs and marks it changed.
    void loadRightHandSides();
    // Fills the sparse matrix (zeros included) and asks for analysis and factorisation.
    void loadSparse();
    // Fills the dense matrix and asks for factorisation.
    void loadDense();
    // Applies the changed inputs to the stored matrix and right-hand sides.
    void applyChanges();
    // Refactorises when needed, then solves every or only the changed right-hand sides.
    void solve();
    // Factorises the matrix as it is now; false when it is singular.
    bool factorize();
    // Solves right-hand side j with the held factorisation and writes its solution.
    void solveRhs(int j);

    std::unique_ptr<SparseMatrix> sparse;
    std::unique_ptr<SparseSolver> sparseLu;
    Eigen::MatrixXd dense;
    Eigen::FullPivLU<Eigen::MatrixXd> denseLu;
    std::vector<Eigen::VectorXd> rhs;
    Eigen::VectorXd x;  // scratch solution
    bool patternChanged = false;
    bool valuesChanged = false;
    bool regular = false;  // the held factorisation succeeded
    Corrobane::IndexSet changedRhs;
};

}  // namespace Vekton_Impl

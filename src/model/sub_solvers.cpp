// Factories of the sub-solver terms: shape checks first, then one input
// list (components, then the condition), the term in this environment and
// its copies in the scenario environment, and the handle over them.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/term.h"
#include "model/frame.h"
#include "structures/lp_term.h"
#include "structures/lu_fact.h"
#include "structures/sub_solver_wrapper.h"

namespace Vekton_Impl {

namespace {

const std::string eqError = "Error when creating EQSystem Term\n";
const std::string lpError = "Error when creating LP Term\n";

[[noreturn]] void refuse(const std::string& prefix, const char* text) { throw std::runtime_error(prefix + text); }

// Appends the handles of every row, each of which must hold `length` handles.
void appendRows(std::vector<TermWrapper*>& handles, const std::vector<std::vector<TermWrapper*>>& rows,
                std::size_t length, const std::string& prefix, const char* text) {
    for (const std::vector<TermWrapper*>& row : rows) {
        // A refusal midway leaves only the caller's local list half filled, since no term is built
        // before all rows have passed.
        if (row.size() != length) refuse(prefix, text);
        handles.insert(handles.end(), row.begin(), row.end());
    }
}

// Appends the condition, which must hold a Boolean value; a null condition adds nothing.
void appendCondition(std::vector<TermWrapper*>& handles, TermWrapper* condition, const std::string& prefix) {
    if (condition == nullptr) return;
    // The kind is that of the main term's value at build time, so a condition must already hold a
    // Boolean here.
    if (condition->main->current.kind() != DataStructures::Value::boolKind)
        refuse(prefix, "Condition must be a Boolean term!\n");
    // Going last, the condition shifts no other input; the factories pass a separate flag telling
    // whether it is there.
    handles.push_back(condition);
}

// Sparse positions must lie inside the n x n matrix and name each place once.
void checkPositions(const std::vector<int>& rows, const std::vector<int>& columns, int n) {
    std::vector<long long> places;
    places.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Comes before the numbering, which is unique only for columns inside the matrix: with n =
        // 3, (0,3) and (1,0) would both become 3. Reading columns[k] relies on the caller's length
        // check.
        if (rows[k] < 0 || rows[k] >= n || columns[k] < 0 || columns[k] >= n)
            refuse(eqError, "Row and column indices must lie in [0,n-1], n being the size of the right-hand sides!\n");
        // Numbers the places row by row: with n = 3, row 1 and column 2 give 5. Widening first
        // keeps the product from overflowing an int when n is large.
        places.push_back(static_cast<long long>(rows[k]) * n + columns[k]);
    }
    // adjacent_find sees only neighbours, so equal numbers must first be brought together: 5, 0, 5
    // becomes 0, 5, 5 and is refused.
    std::sort(places.begin(), places.end());
    if (std::adjacent_find(places.begin(), places.end()) != places.end())
        refuse(eqError, "Each matrix position may be given only once!\n");
}

}  // namespace

// The sparse form hands LUFact one flat list: the nonzeros in the order given, each right-hand
// side, then the condition. With 4 nonzeros, n = 3 and 2 right-hand sides, the sides start at
// index 4 and a condition sits at index 10.
LUFactWrapper* Env::equationSystem(const std::vector<TermWrapper*>& nonzeros, const std::vector<int>& rows,
                                   const std::vector<int>& columns,
                                   const std::vector<std::vector<TermWrapper*>>& rhs, TermWrapper* condition) {
    if (rows.size() != nonzeros.size() || columns.size() != nonzeros.size())
        refuse(eqError, "Must specify row and column indices for each non-zero marix entry!\n");
    if (rhs.empty()) refuse(eqError, "Must provide at least one right-hand-side vector!\n");
    // The first right-hand side sets the size of the system, so the test for an empty list has to
    // come before this line.
    const std::size_t n = rhs[0].size();
    std::vector<TermWrapper*> handles(nonzeros);
    appendRows(handles, rhs, n, eqError, "Right hand side vectors do not all have the same dimensionality!\n");
    if (nonzeros.empty()) refuse(eqError, "Must specify at least one non-zero matrix entry!\n");
    checkPositions(rows, columns, static_cast<int>(n));
    appendCondition(handles, condition, eqError);
    return buildMirroredStructure<LUFact, LUFactWrapper>(*this, handles, static_cast<int>(n),
                                                         static_cast<int>(rhs.size()), condition != nullptr,
                                                         static_cast<int>(nonzeros.size()), rows, columns);
}

// The dense form takes n from the number of matrix rows, so a row of another length means the
// matrix is not square. The n * n entries come first, row by row, and a count of 0 with empty
// index lists stands in place of sparse positions.
LUFactWrapper* Env::equationSystem(const std::vector<std::vector<TermWrapper*>>& matrix,
                                   const std::vector<std::vector<TermWrapper*>>& rhs, TermWrapper* condition) {
    const std::size_t n = matrix.size();
    std::vector<TermWrapper*> handles;
    appendRows(handles, matrix, n, eqError, "Matrix is not square!\n");
    appendRows(handles, rhs, n, eqError, "Right hand side vectors must match matrix size!\n");
    appendCondition(handles, condition, eqError);
    return buildMirroredStructure<LUFact, LUFactWrapper>(*this, handles, static_cast<int>(n),
                                                         static_cast<int>(rhs.size()), condition != nullptr, 0,
                                                         std::vector<int>(), std::vector<int>());
}

// The inputs run objective, column bounds, row bounds, matrix rows, condition. With n = 3 and m =
// 2 that makes 3 + 6 + 4 + 6 = 19 inputs, and a condition sits at index 19.
LPWrapper* Env::lp(const std::vector<TermWrapper*>& objective, const std::vector<TermWrapper*>& columnBounds,
                   const std::vector<TermWrapper*>& rowBounds, const std::vector<std::vector<TermWrapper*>>& matrix,
                   bool maximize, TermWrapper* condition) {
    const std::size_t n = objective.size();
    if (columnBounds.size() != 2 * n) refuse(lpError, "You must specify lower and upper bound for each variable!\n");
    const std::size_t m = rowBounds.size() / 2;
    // The halving rounds down, so an odd count shows up here: 5 bounds give m = 2, and 5 is not 4.
    // No bounds give m = 0, which passes with an empty matrix.
    if (rowBounds.size() != 2 * m)
        refuse(lpError, "You must specify lower and upper bound for each row in the matrix!\n");
    if (matrix.size() != m)
        refuse(lpError, "Matrix does not have the same number of rows as there are upper and lower bounds on them!\n");
    std::vector<TermWrapper*> handles(objective);
    handles.insert(handles.end(), columnBounds.begin(), columnBounds.end());
    handles.insert(handles.end(), rowBounds.begin(), rowBounds.end());
    appendRows(handles, matrix, n, lpError, "Matrix does not have the same number of columns as the objective!\n");
    appendCondition(handles, condition, lpError);
    return buildMirroredStructure<LP, LPWrapper>(*this, handles, static_cast<int>(n), static_cast<int>(m),
                                                 maximize, condition != nullptr);
}

}  // namespace Vekton_Impl

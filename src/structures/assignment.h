#pragma once

#include <vector>

#include "ZORBELIB/index_set.h"
#include "core/function.h"
#include "structures/nd_array.h"

namespace Vekton_Impl {

class ReferenceTerm;
class TermWrapper;

// Texts of the refusals of an assignment.
inline constexpr const char* assignmentTwiceText = "Assignment operator receives the same index twice!\n";
inline constexpr const char* assignmentParallelText =
    "Assignment Error! Multiple parallel assignments to same tensor element!\n";

// A canvas equal to a given one except that each assignment a re-points the
// element at the position its D index terms name to its value handle. Inputs
// 0..N-1 are the given canvas's references (flat order), input N + a*D + d is
// index term d of assignment a; the values are handles, not inputs. The
// result is `output`, N new references: an element that no assignment holds
// stands for what the given element stands for (and this term listens to that
// element), a held element stands for the holder's value (and this term does
// not listen to the given element). A position is the flat offset of the
// rounded indices; outside the canvas it holds nothing. A change of index
// terms recomputes only those assignments: all of them release their old
// elements before any takes a new one, and a landing on an element held by
// another assignment is refused before anything changes. Only outputs whose
// target changed are re-pointed; an evaluation allocates nothing. The term
// and its outputs are deterministic only when the indices, the given
// elements and the values all are.
class AssignmentObject : public Function {
public:
    // Over `inputs` (the canvas's references then the index terms), the
    // canvas's array and one value handle per assignment; evaluates once.
    AssignmentObject(Env* env, std::vector<Term*> inputs, const NdArray<ReferenceTerm*>* canvas,
                     std::vector<TermWrapper*> values);
    // Recomputes the changed assignments, or all when full or when many inputs changed.
    DataStructures::Value evaluate(bool full) override;
    // Recomputes every assignment and re-points the outputs that changed.
    DataStructures::Value evaluateFull() override;
    // Every output reference is lost: what reads through it reads undefined.
    void loseValues(LostValues& lost) override;

    const NdArray<ReferenceTerm*>* canvas;  // the given canvas's references, borrowed
    int elementCount;                        // N
    int assignmentCount;                     // A
    int dimensionCount;                      // D
    NdArray<ReferenceTerm*> output;          // the result's references
    std::vector<TermWrapper*> values;        // the value of each assignment
    std::vector<TermWrapper*> targets;       // what each output must stand for
    std::vector<int> holdCount;              // assignments holding each element (0 or 1)
    std::vector<int> heldElement;            // position each assignment holds (maybe outside)

private:
    // The flat position assignment a names now.
    int position(int a) const;
    // True when p is an element of the canvas.
    bool inside(int p) const { return p >= 0 && p < elementCount; }
    // Listens to given element p again and restores its target.
    void release(int p);
    // Re-points every output in `changedElements` and clears the changed inputs.
    void publish();

    Corrobane::IndexSet changedElements;     // outputs to re-point
    Corrobane::IndexSet changedAssignments;  // assignments to recompute
    std::vector<int> nextElement;            // new position of each changed assignment
    std::vector<unsigned> seenMark;          // elements met in the current evaluation
    unsigned seenEpoch = 0;                  // mark of the current evaluation
};

}  // namespace Vekton_Impl

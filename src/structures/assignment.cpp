/*
 * Assigns values to chosen elements of an array by redirecting references: an output element
 * points either at the given element or at the value assigned to its position. The inputs begin
 * with the elements, followed by the indices of each assignment in turn. evaluate moves only
 * assignments whose indices changed and falls back on evaluateFull for larger changes. Both work
 * out positions first, settle which elements are held, stage the targets and let publish set the
 * outputs. A held element has a hold count of 1 and its input is left, since its own changes no
 * longer show.
 */
#include "structures/assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "api/term_wrapper.h"
#include "core/lost_values.h"
#include "core/reference_term.h"
#include "engine/env.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

using DataStructures::Value;

namespace {

// The index rule of an assignment: rounded half away from zero to a 32-bit
// position; a value no 32-bit integer can hold becomes -1 (no element).
std::int32_t roundedIndex(double x) {
    const double r = std::round(x);
    // The range test is negated so that NaN, for which both comparisons are false, is caught too.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return -1;
    return static_cast<std::int32_t>(r);
}

}  // namespace

AssignmentObject::AssignmentObject(Env* e, std::vector<Term*> in, const NdArray<ReferenceTerm*>* elements,
                                   std::vector<TermWrapper*> assigned)
    : Function(e, std::move(in)), canvas(elements), elementCount(static_cast<int>(elements->size())),
      assignmentCount(static_cast<int>(assigned.size())), dimensionCount(elements->dimensions()),
      values(std::move(assigned)), targets(elementCount, nullptr), holdCount(elementCount, 0),
      heldElement(assignmentCount, -1), changedElements(elementCount, false),
      changedAssignments(assignmentCount, false), nextElement(assignmentCount, -1), seenMark(elementCount, 0) {
    changedInputs.reserve(2 * inputs.size());
    int l = layer;
    int d = depth;
    // The result stands for the given elements or for the values, whichever
    // the indices pick: it is deterministic only when all of them are.
    for (const ReferenceTerm* r : canvas->data) deterministic = deterministic && r->target->main->deterministic;
    // Layer and depth also take in the values and their scenario terms, so this term is placed
    // after what its outputs may point at.
    for (const TermWrapper* v : values) {
        deterministic = deterministic && v->main->deterministic;
        l = std::max(l, v->main->layer);
        d = std::max(d, v->main->depth);
        for (const Term* t : v->scenarioTerms) d = std::max(d, t->depth);
    }
    setLayer(l);
    setDepth(d + 1);
    std::vector<ReferenceTerm*> references;
    references.reserve(elementCount);
    // Each output starts on the given element's target; the full evaluation below redirects the
    // assigned ones.
    for (const ReferenceTerm* r : canvas->data) {
        auto* made = new ReferenceTerm(env, depth + 1, layer, r->target);
        made->deterministic = deterministic;
        references.push_back(made);
    }
    output.assign(*canvas, references);
    evaluate(true);
}

// Sums index times stride: with strides 4 and 1, indices 1 and 2 give position 6. Unsigned
// arithmetic keeps the wrap of huge indices defined, and callers test the result with inside
// before using it.
int AssignmentObject::position(int a) const {
    std::uint32_t p = 0;
    const int first = elementCount + a * dimensionCount;
    for (int d = 0; d < dimensionCount; ++d)
        p += static_cast<std::uint32_t>(roundedIndex(inputs[first + d]->current.toDouble())) *
             static_cast<std::uint32_t>(canvas->strides[d]);
    return static_cast<int>(p);
}

// The hold count must already be zero: the element is listened to again and its output falls back
// on the given target.
void AssignmentObject::release(int p) {
    joinInput(p);
    targets[p] = canvas->data[p]->target;
    changedElements.insert(p);
}

// Runs last in both evaluation paths, after the checks, so a refused step redirects no output.
void AssignmentObject::publish() {
    for (int i = 0; i < changedElements.count; ++i) {
        const int p = changedElements.items()[i];
        static_cast<ReferenceTerm*>(output.data[p])->setTarget(targets[p]);
    }
    changedElements.clear();
    changedInputs.clear();
}

Value AssignmentObject::evaluateFull() {
    // Every position is read and checked before anything changes.
    ++seenEpoch;
    for (int a = 0; a < assignmentCount; ++a) {
        const int p = position(a);
        nextElement[a] = p;
        if (!inside(p)) continue;
        // Marks of earlier passes carry older epochs, so seenMark needs no clearing. If
        // assignments 0 and 2 both round to position 5, the second finds the mark and stops here.
        if (seenMark[p] == seenEpoch) {
            changedInputs.clear();
            throw std::runtime_error(assignmentTwiceText);
        }
        seenMark[p] = seenEpoch;
    }
    changedElements.clear();
    for (int p = 0; p < elementCount; ++p) {
        // Only held elements had left their inputs, so only they join again before the assignments
        // take their elements afresh.
        if (holdCount[p] > 0) joinInput(p);
        holdCount[p] = 0;
        targets[p] = canvas->data[p]->target;
        changedElements.insert(p);
    }
    for (int a = 0; a < assignmentCount; ++a) {
        const int p = nextElement[a];
        // A position outside the array is remembered too; inside filters it out when the
        // assignment next moves.
        heldElement[a] = p;
        if (!inside(p)) continue;
        holdCount[p] = 1;
        leaveInput(p);
        targets[p] = values[a];
    }
    publish();
    return Value(false);
}

Value AssignmentObject::evaluate(bool full) {
    // With 10 elements, 3 changed inputs are enough for a full evaluation; with fewer than 3
    // elements the limit is 0 and every evaluation is full.
    if (full || changedInputs.size() >= static_cast<std::size_t>(elementCount / 3)) return evaluateFull();
    changedElements.clear();
    changedAssignments.clear();
    for (const int k : changedInputs) {
        if (k < elementCount) {
            // A held element shows its assigned value, so a change of the given element beneath it
            // is passed over.
            if (holdCount[k] == 0) {
                targets[k] = canvas->data[k]->target;
                changedElements.insert(k);
            }
        } else {
            // With 12 elements and 2 dimensions, input 15 gives (15 - 12) / 2 = 1, an index of
            // assignment 1.
            const int a = (k - elementCount) / dimensionCount;
            if (a < assignmentCount) changedAssignments.insert(a);
        }
    }
    const int changed = changedAssignments.count;
    const int* moved = changedAssignments.items();
    // Release every old element, then take every new one; a landing on a
    // held element undoes the counts and refuses the step before anything
    // else changed. Elements released here are marked: while one of them is
    // taken again, this term still does not listen to it.
    ++seenEpoch;
    for (int i = 0; i < changed; ++i) {
        const int a = moved[i];
        nextElement[a] = position(a);
        const int q = heldElement[a];
        if (!inside(q)) continue;
        if (holdCount[q] < 1)
            throw std::runtime_error(std::string("Internal Error! Please report error code 900 to ") + supportContact);
        // Releasing everything first lets assignments swap: when those at 4 and 7 trade places,
        // both counts fall to 0 before either rises to 1.
        --holdCount[q];
        seenMark[q] = seenEpoch;
    }
    for (int i = 0; i < changed; ++i) {
        const int p = nextElement[moved[i]];
        if (!inside(p)) continue;
        if (holdCount[p] < 0)
            throw std::runtime_error(std::string("Internal Error! Please report error code 901 to ") + supportContact);
        // The holder is either an assignment that did not move or one that took the element
        // earlier in this loop.
        if (holdCount[p] > 0) {
            // Only the first i moves have been counted, so only those are taken back; then all
            // releases are reversed through heldElement, which still has the old positions.
            for (int j = 0; j < i; ++j)
                if (inside(nextElement[moved[j]])) --holdCount[nextElement[moved[j]]];
            for (int j = 0; j < changed; ++j)
                if (inside(heldElement[moved[j]])) ++holdCount[heldElement[moved[j]]];
            changedElements.clear();
            changedInputs.clear();
            throw std::runtime_error(assignmentParallelText);
        }
        ++holdCount[p];
    }
    for (int i = 0; i < changed; ++i) {
        const int q = heldElement[moved[i]];
        // An element released and taken again has a count of 1 and is skipped, so its input stays
        // left throughout.
        if (inside(q) && holdCount[q] == 0) release(q);
    }
    for (int i = 0; i < changed; ++i) {
        const int a = moved[i];
        const int p = nextElement[a];
        heldElement[a] = p;
        if (!inside(p)) continue;
        // A marked element's input is already left; leaving is due only for elements that were
        // free before this step.
        if (seenMark[p] != seenEpoch) leaveInput(p);
        targets[p] = values[a];
        changedElements.insert(p);
    }
    publish();
    return Value(false);
}

void AssignmentObject::loseValues(LostValues& lost) {
    Function::loseValues(lost);
    lost.loseEach(output.data);
}

}  // namespace Vekton_Impl

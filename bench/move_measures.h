#pragma once

// Measures of the move path shared by the benchmark programs: the time one
// operation takes, the composites a move re-evaluates (counted, not
// assumed) and a full evaluation of every composite.

#include <vector>

#include "bench_support.h"
#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/mutable_data.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "core/value.h"
#include "engine/env.h"

namespace bench {

// Average number of composites of env that one call of `move` re-evaluates,
// over `moves` calls: before each, every composite's `previous` is marked;
// a mark that is gone afterwards was overwritten by an evaluation (the marks
// left are restored).
template <class Move>
double reevaluatedPerMove(Vekton_Impl::Env& env, int moves, Move move) {
    constexpr int notEvaluatedMark = 7;
    std::vector<Vekton_Impl::Term*> terms;
    terms.reserve(env.composites.size());
    for (Vekton_Impl::Composite* c : env.composites) terms.push_back(dynamic_cast<Vekton_Impl::Term*>(c));
    std::vector<DataStructures::Value> saved(terms.size());
    long long evaluated = 0;
    for (int m = 0; m < moves; ++m) {
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (terms[i] == nullptr) continue;
            saved[i] = terms[i]->previous;
            terms[i]->previous.undefined = notEvaluatedMark;
        }
        move();
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (terms[i] == nullptr) continue;
            if (terms[i]->previous.undefined == notEvaluatedMark)
                terms[i]->previous = saved[i];
            else
                ++evaluated;
        }
    }
    return static_cast<double>(evaluated) / moves;
}

// The swap a search move of position k of the environment's first
// permutation to `value` makes, written straight on its terms (the two
// positions, then the two elements, as the evaluator writes them), then one
// propagation: the work of the move without the evaluator around it.
inline void directSwap(Vekton_Impl::Env& env, int k, long long value) {
    const std::vector<Vekton_Impl::TermWrapper*>& positions = env.permutationPositions[0];
    const std::vector<Vekton_Impl::TermWrapper*>& elements = env.permutationElements[0];
    const long long held = positions[k]->main->current.toInteger();
    if (value != held) {
        const long long other = elements[value]->main->current.toInteger();
        static_cast<Vekton_Impl::VariableTerm*>(positions[other]->main)->setValue(static_cast<double>(held));
        static_cast<Vekton_Impl::VariableTerm*>(positions[k]->main)->setValue(static_cast<double>(value));
        static_cast<Vekton_Impl::MutableData*>(elements[held]->main)->setValue(DataStructures::Value(other, 0));
        static_cast<Vekton_Impl::MutableData*>(elements[value]->main)->setValue(DataStructures::Value(k, 0));
    }
    env.propagate();
}

// Recomputes every composite from its inputs, in id order.
inline void evaluateAll(Vekton_Impl::Env& env) {
    for (Vekton_Impl::Composite* c : env.composites) c->evaluate(true);
}

}  // namespace bench

#pragma once

// Small composites for tests of the term graph: an incremental sum and a
// maximum recomputed from scratch, both logging every evaluation. Null
// inputs are skipped.

#include <vector>

#include "core/composite_term.h"
#include "engine/env.h"

namespace testsupport {

// Every evaluation of a logging composite, in order.
inline std::vector<const Vekton_Impl::Composite*>& evaluationLog() {
    static std::vector<const Vekton_Impl::Composite*> log;
    return log;
}

// Sum of the inputs, updated from the changed inputs unless more than a
// third changed.
class LoggingSum : public Vekton_Impl::CompositeTerm {
public:
    LoggingSum(Vekton_Impl::Env* env, std::vector<Vekton_Impl::Term*> in)
        : CompositeTerm(env, std::move(in), DataStructures::Value(), true) {
        evaluate(true);
        previous = current;
    }

    DataStructures::Value evaluate(bool full) override {
        evaluationLog().push_back(this);
        previous = current;
        if (full || manyChanged()) {
            current = DataStructures::Value();
            for (Vekton_Impl::Term* t : inputs) if (t != nullptr) current += t->current;
        } else {
            for (int i : changedInputs) {
                current += inputs[i]->current;
                current -= inputs[i]->previous;
            }
        }
        changedInputs.clear();
        if (!full) notifyDependents();
        return current;
    }

    DataStructures::Value evaluateFull() override {
        previous = current;
        current = DataStructures::Value();
        for (Vekton_Impl::Term* t : inputs) if (t != nullptr) current += t->current;
        changedInputs.clear();
        notifyDependents();
        return current;
    }
};

// Largest input, always recomputed from scratch.
class LoggingMax : public Vekton_Impl::CompositeTerm {
public:
    LoggingMax(Vekton_Impl::Env* env, std::vector<Vekton_Impl::Term*> in)
        : CompositeTerm(env, std::move(in), DataStructures::Value(), true) {
        evaluate(true);
        previous = current;
    }

    DataStructures::Value evaluate(bool full) override {
        evaluationLog().push_back(this);
        previous = current;
        bool first = true;
        for (Vekton_Impl::Term* t : inputs) {
            if (t == nullptr) continue;
            if (first || t->current.toDouble() > current.toDouble()) current = t->current;
            first = false;
        }
        if (first) current = DataStructures::Value();
        changedInputs.clear();
        if (!full) notifyDependents();
        return current;
    }

    DataStructures::Value evaluateFull() override { return evaluate(false); }
};

}  // namespace testsupport

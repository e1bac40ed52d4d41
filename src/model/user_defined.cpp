// Factories of the terms and vectors that user evaluators compute. An
// evaluator comes from a source called once per term built: the shared
// forms return one evaluator every time, the factory forms ask the factory
// for a new one. The main term is built first, then the copies in slot order.
#include <vector>

#include "api/user_callbacks.h"
#include "core/mutable_data.h"
#include "core/user_inputs.h"
#include "core/user_defined_vector.h"
#include "model/frame.h"
#include "structures/user_defined_term.h"

namespace Vekton_Impl {

namespace {

// The user-defined term over the handles; the source is asked before anything
// is made and once more per copy (one shared copy when the term is deterministic).
template <class Source>
TermWrapper* userTerm(Env* env, const std::vector<TermWrapper*>& handles, Source next) {
    Vekton::UserEvalTerm* first = next();
    bool mainBuilt = false;
    return buildMirrored(env, handles, inputsRuleCopies(*env, handles),
                         [&](Env* target, const std::vector<Term*>& terms) -> Term* {
                             Vekton::UserEvalTerm* evaluator = mainBuilt ? next() : first;
                             mainBuilt = true;
                             return new UserDefinedTerm(target, terms, evaluator);
                         });
}

// n handles over the outputs of the user-defined vector over the handles and
// of its copies (one shared copy when every input is deterministic); the
// source is asked before the handles are made and once per copy after its
// inputs were looked up.
template <class Source>
std::vector<TermWrapper*> userVector(Env* env, const std::vector<TermWrapper*>& handles, int n, Source next) {
    Vekton::UserEvalVector* first = next();
    FactoryScope scope(*env);
    std::vector<TermWrapper*> result;
    for (int k = 0; k < n; ++k) result.push_back(new TermWrapper(env));
    auto* main = new UserDefinedVector(env, mainTerms(handles), first, n);
    for (int k = 0; k < n; ++k) result[k]->main = main->outputs[k];
    if (Env* scenario = env->scenarioEnv.get()) {
        const int copies = inputsRuleCopies(*env, handles);
        for (int j = 0; j < copies; ++j) {
            std::vector<Term*> terms = slotTerms(handles, static_cast<std::size_t>(j));
            auto* copy = new UserDefinedVector(scenario, std::move(terms), next(), n);
            for (int k = 0; k < n; ++k) result[k]->scenarioTerms.push_back(copy->outputs[k]);
        }
    }
    scope.commit();
    return result;
}

}  // namespace

TermWrapper* Env::userDefinedTerm(const std::vector<TermWrapper*>& handles, Vekton::UserEvalTerm* evaluator) {
    return userTerm(this, handles, [evaluator] { return evaluator; });
}

TermWrapper* Env::userDefinedTerm(const std::vector<TermWrapper*>& handles, Vekton::UserTermFactory* factory) {
    return userTerm(this, handles, [this, factory] {
        const UserCall call(this);
        return &factory->create_user_evaluator();
    });
}

std::vector<TermWrapper*> Env::userDefinedVector(const std::vector<TermWrapper*>& handles,
                                                 Vekton::UserEvalVector* evaluator, int n) {
    return userVector(this, handles, n, [evaluator] { return evaluator; });
}

std::vector<TermWrapper*> Env::userDefinedVector(const std::vector<TermWrapper*>& handles,
                                                 Vekton::UserVectorFactory* factory, int n) {
    return userVector(this, handles, n, [this, factory] {
        const UserCall call(this);
        return &factory->create_user_evaluator();
    });
}

}  // namespace Vekton_Impl

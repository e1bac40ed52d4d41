#include "engine/env.h"

#include <atomic>
#include <memory>

#include "ZORBELIB/random.h"
#include "api/term_wrapper.h"
#include "core/composite.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/future_columns.h"
#include "engine/propagation_traces.h"
// A canvas holds copies per sampled future too: holdsSlotCopies asks it.
#include "structures/canvas.h"

namespace Vekton_Impl {

namespace {

// Numbers the environments of the process, starting at 1.
std::atomic<int> nextEnvID{1};

}  // namespace

Env::Env(bool stochastic) : Env(-1, 0, stochastic) {}

Env::Env(int pid, int rid, bool stochastic) : SearchSettings(nextEnvID++, pid, rid) {
    if (stochastic) {
        scenarioEnv = std::make_unique<Env>(false);
        scenarioEnv->objectArena = objectArena;
        // A move reaches the scenario slots' copies the same way move after move.
        scenarioEnv->traces = std::make_unique<PropagationTraces>(*scenarioEnv);
        // Each slot evaluates its terms in the order they were made, whether
        // a kind holds its slots in one column or one copy per slot.
        scenarioEnv->waiting.orderById();
    }
    setDefaultParameters(defaultParameterProbabilities());
    Corrobane::seedRandom(seedValue);
    if (scenarioEnv) scenarioEnv->seed(seedValue);
}

Env::~Env() {
    ending = true;
    for (int l = 0; l < layerCount && l < static_cast<int>(scenarioTransductors.size()); ++l) {
        for (ScenarioTransductor* s : scenarioTransductors[l]) delete s;
        scenarioTransductors[l].clear();
    }
    for (ZorbeVariable* v : searchVariables) delete v;
    searchVariables.clear();
    pendingPositions.reset();
    pendingElements.reset();
    appliedPositions.reset();
    appliedElements.reset();
    initialSolution.clear();
    parameterTable.clear();
    // Consumers never touch their inputs when deleted, so the order within
    // and between the lists does not matter.
    for (Composite* c : composites) delete c;
    composites.clear();
    for (VariableTerm* v : variableTerms) delete v;
    variableTerms.clear();
    for (Term* t : dataTerms) delete t;
    dataTerms.clear();
    for (EnvObject* w : wrappers) delete w;
    wrappers.clear();
    constraints.clear();
    objectiveBounds.clear();
    scenarioEnv.reset();
    // The terms that borrowed user objects are gone; their owners may go too.
    callbackOwners.clear();
}

void Env::seed(int value) {
    seedValue = value;
    Corrobane::seedRandom(value);
    if (scenarioEnv) scenarioEnv->seed(value);
}

int Env::addComposite(Composite* c) {
    const int id = listComposite(c);
    journal(c, [this] { unlistLastComposite(); });
    return id;
}

void Env::addDataTerm(Term* t) {
    dataTerms.push_back(t);
    journal(t, [this] { dataTerms.pop_back(); });
}

void Env::addVariableTerm(VariableTerm* v) {
    v->position = static_cast<int>(variableTerms.size());
    variableTerms.push_back(v);
    const bool wasListed = priorities.everyVariableListed;
    priorities.everyVariableListed = false;
    journal(v, [this, wasListed] {
        variableTerms.pop_back();
        priorities.everyVariableListed = wasListed;
    });
}

void Env::addWrapper(EnvObject* w) {
    wrappers.push_back(w);
    journal(w, [this] { wrappers.pop_back(); });
}

bool Env::holdsSlotCopies() const {
    for (const EnvObject* w : wrappers) {
        const auto* handle = dynamic_cast<const TermWrapper*>(w);
        if (handle != nullptr && handle->scenarioCount() > 1) return true;
        const auto* canvas = dynamic_cast<const CanvasWrapper*>(w);
        if (canvas != nullptr && canvas->scenarioElements.size() > 1) return true;
    }
    return false;
}

void Env::addSearchVariable(ZorbeVariable* record, VariableTerm* term) {
    std::unique_ptr<ZorbeVariable> owned(record);
    searchVariables.push_back(record);
    owned.release();
    variableRecords.add(term);
    journal(record, [this] { searchVariables.pop_back(); });
}

}  // namespace Vekton_Impl

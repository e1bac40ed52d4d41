// The environment as the search's evaluator. Variables are addressed by their
// position in variableTerms / searchVariables. In a stochastic environment a
// change is made on the first scenario copies first (the sampled futures) and
// then, for a full evaluation, mirrored onto the main terms.
#include "engine/env.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZORBELIB/fixed_text.h"
#include "ZORBELIB/search_draws.h"
#include "ZORBELIB/variable.h"
#include "api/status_type.h"
#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/term.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

namespace {

const std::string undefinedTarget =
    "Term value is undefined!\nAn objective or constraint is malformed and cannot be evaluated for all allowed "
    "variable settings\n";

std::runtime_error undefinedError(const char* code) { return std::runtime_error(code + undefinedTarget); }

// The score of an assignment where a linear program has no solution: below
// every score of a solved one, as a broken constraint ranks, yet a number the
// search can compare and count with.
constexpr double unsolvedProgramScore = 1e30;

// An internal-error text: `text`, the support contact, then `end`.
std::runtime_error internalError(const char* text, const char* end) {
    return std::runtime_error(text + std::string(supportContact) + end);
}

constexpr int positionKind = Corrobane::positionType;

// A position value as an index into a permutation of `size` items, or -1
// when it is none of its positions (NaN and huge values included).
long long positionIndex(double value, std::size_t size) {
    if (!(std::fabs(value) < 1e15)) return -1;
    const long long v = std::llround(value);
    return v >= 0 && v < static_cast<long long>(size) ? v : -1;
}

}  // namespace

// ---- evaluation of the search target ----

double Env::evaluateTarget(bool sampled, bool checkUndefined) {
    ++evaluationCount;
    if (scenarioEnv != nullptr) {
        scenarioEnv->propagate();
        const DataStructures::Value& value = searchTarget->scenarioTerm(0)->current;
        if (value.undefined && !scenarioEnv->programUnsolved()) throw undefinedError("S2: ");
        if (sampled) return value.undefined ? unsolvedProgramScore : value.toDouble();
    }
    evaluate(sampled);
    const DataStructures::Value& value = searchTarget->main->current;
    if (value.undefined) {
        if (programUnsolved()) return unsolvedProgramScore;
        if (checkUndefined) {
            status = Vekton::malformed;
            throw undefinedError("S3: ");
        }
        throw undefinedError("S4: ");
    }
    return value.toDouble();
}

double Env::evaluateSolution(const double values[], bool sampled, bool checkUndefined) {
    evaluated = false;
    if (scenarioEnv != nullptr) assignSolution(values, true);
    if (scenarioEnv == nullptr || !sampled) assignSolution(values, false);
    const double result = evaluateTarget(sampled, checkUndefined);
    if (checkUndefined && penalisedObjective != nullptr &&
            sideTerm(penalisedObjective, scenarioEnv != nullptr)->current.undefined) {
        status = Vekton::malformed;
        return 3.0;
    }
    return result;
}

double Env::evaluateMove(int variable, double value, int variable2, double value2, bool sampled,
                         bool checkUndefined) {
    evaluated = false;
    if (scenarioEnv != nullptr) {
        applyMove(variable, value, variable2, value2, true);
        if (sampled) return evaluateTarget(true, checkUndefined);
        syncScenarioVariables();
    }
    applyMove(variable, value, variable2, value2, false);
    return evaluateTarget(sampled, checkUndefined);
}

void Env::setVariable(int variable, double value) {
    evaluated = false;
    if (scenarioEnv != nullptr) writeVariable(variable, value, true);
    writeVariable(variable, value, false);
}

void Env::syncScenarioVariables() {
    for (std::size_t i = 0; i < variableTerms.size(); ++i)
        variableTerms[i]->setValue(searchVariables[i]->handle->scenarioTerm(0)->current.toDouble());
    for (const std::vector<TermWrapper*>& elements : permutationElements)
        for (TermWrapper* element : elements)
            static_cast<MutableData*>(element->main)
                    ->setValue(DataStructures::Value(element->scenarioTerm(0)->current.toInteger(), 0));
}

// ---- writing variables on one side (main terms or first scenario copies) ----

Term* Env::sideTerm(TermWrapper* handle, bool scenario) const {
    return scenario ? handle->scenarioTerm(0) : handle->main;
}

// Every value the search, a coordination record or a stored solution gives a
// variable passes here: one outside the domain is clamped into it, one that
// cannot be (NaN, a value the allowed list does not hold) is not written.
// A variable that already holds the value, as given or once in its domain,
// is not written: assigning a whole solution then costs little beside the
// variables it moves.
void Env::writeVariable(int variable, double value, bool scenario) {
    const Term* term = scenario ? searchVariables[variable]->handle->scenarioTerm(0) : variableTerms[variable];
    const auto holds = [term](double x) { return !term->current.undefined && term->current.toDouble() == x; };
    if (holds(value) || !searchVariables[variable]->toDomain(value) || holds(value)) return;
    if (scenario)
        searchVariables[variable]->setScenarioValue(value);
    else
        variableTerms[variable]->setValue(value);
}

long long Env::positionOf(int permutation, int k, bool scenario) const {
    return sideTerm(permutationPositions[permutation][k], scenario)->current.toInteger();
}

long long Env::elementAt(int permutation, int position, bool scenario) const {
    return sideTerm(permutationElements[permutation][position], scenario)->current.toInteger();
}

void Env::writePosition(int permutation, int k, long long position, bool scenario) {
    static_cast<VariableTerm*>(sideTerm(permutationPositions[permutation][k], scenario))
            ->setValue(static_cast<double>(position));
}

void Env::writeElement(int permutation, int position, long long k, bool scenario) {
    static_cast<MutableData*>(sideTerm(permutationElements[permutation][position], scenario))
            ->setValue(DataStructures::Value(k, 0));
}

// A position outside its permutation (from a damaged solution file) leaves
// the element terms alone rather than writing past them.
void Env::assignSolution(const double values[], bool scenario) {
    for (std::size_t i = 0; i < variableTerms.size(); ++i) writeVariable(static_cast<int>(i), values[i], scenario);
    placeElements(scenario);
}

void Env::placeElements(bool scenario) {
    for (std::size_t p = 0; p < permutationPositions.size(); ++p) {
        const long long size = static_cast<long long>(permutationPositions[p].size());
        for (long long k = 0; k < size; ++k) {
            const long long at = positionOf(static_cast<int>(p), static_cast<int>(k), scenario);
            if (at >= 0 && at < size) writeElement(static_cast<int>(p), static_cast<int>(at), k, scenario);
        }
    }
}

// A move sets variable2 (when not negative) and then variable. Moving a
// position swaps it with the position that holds the target value, so a
// permutation stays valid; a position that is not one of its permutation's
// (from a damaged solution file) neither moves nor is moved to. A position
// variable2 is staged in movePositions / moveElements and written last,
// except where the variable part overwrote it.
void Env::applyMove(int variable, double value, int variable2, double value2, bool scenario) {
    pendingPositions->clear();
    pendingElements->clear();
    int stagedPermutation = -1;
    if (variable2 >= 0) {
        const Corrobane::Variable& second = *searchVariables[variable2];
        if (second.type == positionKind) {
            stageSwap(second.group, second.member, value2, scenario);
            stagedPermutation = second.group;
        } else if (variable2 != variable) {
            writeVariable(variable2, value2, scenario);
        }
    }
    const Corrobane::Variable& first = *searchVariables[variable];
    if (first.type == positionKind)
        applySwap(first.group, first.member, value, first.group == stagedPermutation, scenario);
    else
        writeVariable(variable, value, scenario);
    for (int c = 0; c < pendingPositions->count; ++c) {
        const int k = pendingPositions->items()[c];
        if (!appliedPositions->contains(k)) writePosition(stagedPermutation, k, movePositions[k], scenario);
    }
    for (int c = 0; c < pendingElements->count; ++c) {
        const int position = pendingElements->items()[c];
        if (!appliedElements->contains(position))
            writeElement(stagedPermutation, position, moveElements[position], scenario);
    }
}

void Env::stageSwap(int permutation, int k, double value, bool scenario) {
    appliedPositions->clear();
    appliedElements->clear();
    const long long size = static_cast<long long>(permutationPositions[permutation].size());
    const long long target = positionIndex(value, size);
    const long long held = positionOf(permutation, k, scenario);
    if (target < 0 || target == held || held < 0 || held >= size) return;
    const long long other = elementAt(permutation, static_cast<int>(target), scenario);
    movePositions[other] = static_cast<int>(held);
    movePositions[k] = static_cast<int>(target);
    moveElements[held] = static_cast<int>(other);
    moveElements[target] = k;
    pendingPositions->insert(static_cast<int>(other));
    pendingPositions->insert(k);
    pendingElements->insert(static_cast<int>(held));
    pendingElements->insert(static_cast<int>(target));
}

void Env::applySwap(int permutation, int k, double value, bool overStaged, bool scenario) {
    appliedPositions->clear();
    appliedElements->clear();
    auto positionNow = [&](int q) {
        return overStaged && pendingPositions->contains(q) ? movePositions[q] : positionOf(permutation, q, scenario);
    };
    auto elementNow = [&](int position) {
        return overStaged && pendingElements->contains(position) ? moveElements[position]
                                                                 : elementAt(permutation, position, scenario);
    };
    const long long size = static_cast<long long>(permutationPositions[permutation].size());
    const long long target = positionIndex(value, size);
    const long long held = positionNow(k);
    if (target < 0 || target == held || held < 0 || held >= size) return;
    const int other = static_cast<int>(elementNow(static_cast<int>(target)));
    writePosition(permutation, other, held, scenario);
    writePosition(permutation, k, target, scenario);
    writeElement(permutation, static_cast<int>(held), other, scenario);
    writeElement(permutation, static_cast<int>(target), k, scenario);
    if (!overStaged) return;
    appliedPositions->insert(other);
    appliedPositions->insert(k);
    appliedElements->insert(static_cast<int>(held));
    appliedElements->insert(static_cast<int>(target));
}

// ---- reading ----

double Env::objectiveValue(bool sampled) {
    const bool copy = scenarioEnv != nullptr && sampled;
    const DataStructures::Value& value = copy ? objective->scenarioTerm(0)->current : objective->main->current;
    if (!value.undefined) return value.toDouble();
    // An objective without value (a linear program without solution, say)
    // ranks behind every value: where the search only compares it, on the
    // sampled copy, at an assignment that breaks constraints or where a
    // linear program has no solution, it reads as the worst value instead of
    // stopping the solve.
    if (copy || infeasibilityValue(false) > 0 || programUnsolved()) return minimizing ? HUGE_VAL : -HUGE_VAL;
    status = Vekton::malformed;
    throw undefinedError("S1: ");
}

double Env::variableValue(int variable) {
    const DataStructures::Value& value = variableTerms[variable]->current;
    if (value.undefined) std::cerr << "CAREFUL! Term has undefined value!\n";
    return value.toDouble();
}

double Env::infeasibilityValue(bool sampled) {
    if (totalViolation == nullptr) return 0;
    const double violation = sideTerm(totalViolation, scenarioEnv != nullptr && sampled)->current.toDouble();
    return violation + 1e-7 < 0.001 ? 0 : violation;
}

bool Env::isMaximizing() { return !minimizing; }

bool Env::inFeasibilityPhase() { return feasibilityPhase; }

bool Env::isStochastic() { return scenarioEnv != nullptr; }

std::int64_t Env::numberOfConstraints() { return static_cast<std::int64_t>(constraints.size()); }

std::vector<int> Env::permutationSizes() {
    std::vector<int> sizes;
    for (const std::vector<TermWrapper*>& positions : permutationPositions)
        sizes.push_back(static_cast<int>(positions.size()));
    return sizes;
}

void Env::readPermutations(int* positions[], int* elements[]) {
    const bool scenario = scenarioEnv != nullptr;
    for (std::size_t p = 0; p < permutationPositions.size(); ++p)
        for (std::size_t k = 0; k < permutationPositions[p].size(); ++k) {
            const long long position = positionOf(static_cast<int>(p), static_cast<int>(k), scenario);
            positions[p][k] = static_cast<int>(position);
            if (position >= 0 && position < static_cast<long long>(permutationPositions[p].size()))
                elements[p][position] = static_cast<int>(k);
        }
}

bool Env::permutationsValid(const double values[]) {
    for (const std::vector<TermWrapper*>& positions : permutationPositions) {
        std::vector<bool> taken(positions.size(), false);
        for (TermWrapper* position : positions) {
            const auto at = std::find(variableTerms.begin(), variableTerms.end(), position->main);
            const long long v = positionIndex(values[at - variableTerms.begin()], positions.size());
            if (v < 0 || taken[v]) return false;
            taken[v] = true;
        }
    }
    return true;
}

void Env::applyCategoricalRemovals() {
    for (const CategoricalRemoval& rule : categoricalRemovals) {
        if (rule.condition->main->current.toDouble() > 0.5) continue;
        ZorbeVariable* record = variableRecords.find(rule.variable->main);
        if (record == nullptr)
            throw internalError("Internal Vekton Error - Please report error code 102 to ", "!\n");
        auto& values = record->values;
        const auto at = std::find(values.begin(), values.end(), rule.value);
        if (at != values.end()) values.erase(at);
    }
}

// ---- reports ----

// Reported terms are deterministic: on the sample, their scenario copy holds
// their value at the sampled futures.
void Env::reportValues(bool sampled, std::vector<double>& values) {
    values.resize(reportTerms.size());
    const bool scenario = scenarioEnv != nullptr && sampled;
    for (std::size_t k = 0; k < reportTerms.size(); ++k)
        values[k] = scenario ? sideTerm(reportTerms[k], true)->current.toDouble() : reportTerms[k]->getValue();
}

void Env::printReport(std::vector<double> values) {
    if (values.empty()) return;
    std::cout << "\t";
    for (std::size_t i = 0; i < reportNames.size() && i < values.size(); ++i) {
        if (i > 0 && i % 4 == 0) std::cout << "\n\t";
        std::cout << reportNames[i] << " = ";
        Corrobane::writeFixed(std::cout, values[i]);
        std::cout << "; ";
    }
    std::cout << "\n" << std::flush;
}

bool Env::safeEvalcheck() {
    std::cout << "\n\nrunning safeEvalcheck\n";
    std::vector<double> alternative(searchVariables.size());
    for (std::size_t i = 0; i < searchVariables.size(); ++i)
        alternative[i] = Corrobane::drawUniformReal(searchVariables[i]->lower, searchVariables[i]->upper);
    unsupportedOp105(alternative.data());
    return false;
}

// ---- operations the environment does not support ----

double Env::unsupportedOp198(int, double) {
    throw internalError("Internal Error! Please report error 198 to ", "\n");
}

double Env::unsupportedOp105(const double[]) {
    throw internalError("Internal Error! Please report error code 105 to ", "\n");
}

void Env::unsupportedOp101() {
    throw internalError("Internal Vekton Error - Please report error code 101 to ", "!\n");
}

int Env::setPermutationPair(double[], double[], int, double) {
    throw internalError("Internal Error!\nPlease report Error 142 to ", "\n");
}

int Env::setValueAt(double[], int, double) {
    throw internalError("Internal Error!\nPlease report Error 140 to ", "\n");
}

void Env::unsupportedOp141() {
    throw internalError("Internal Error!\nPlease report Error 141 to ", "\n");
}

void Env::unsupportedOp197() {
    throw internalError("Internal Error! Please report error 197 to ", "\n");
}

}  // namespace Vekton_Impl

/*
 * Ties term handles to their environment and finds what stands for a handle in a given scenario
 * slot. scenarioTerms is empty, one shared copy, one column holding every slot, or one copy per
 * slot; column() tells a column from a shared copy, and the slot readers ask it first.
 */
#include "api/term_wrapper.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "api/fatal_exit.h"
#include "core/slot_store.h"
#include "core/term.h"
#include "engine/env.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

// Within a constructor this virtual call runs TermWrapper's own setEnv, even for a derived object.
TermWrapper::TermWrapper(Env* e) { setEnv(e); }

void TermWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

Term* TermWrapper::column() const {
    return scenarioTerms.size() == 1 && scenarioTerms[0]->slots() != nullptr ? scenarioTerms[0] : nullptr;
}

Term* TermWrapper::scenarioTerm(std::uint64_t j) const {
    if (Term* slots = column(); slots != nullptr && j < scenarioCount())
        return slots->slots()->view(static_cast<int>(j), slots->env, slots->depth);
    const std::uint64_t n = scenarioTerms.size();
    if (j < n) return scenarioTerms[j];
    // A shared copy answers for every slot: with one copy, j = 5 gives scenarioTerms[0], while
    // with four copies j = 5 throws.
    if (n == 1) return scenarioTerms[0];
    std::cout << j << " <> " << n << std::endl;
    throw std::runtime_error(std::string("Vekton Internal Error! Please report 501 to ") + supportContact + "\n");
}

std::vector<Term*> TermWrapper::slotTerms() const {
    std::vector<Term*> terms;
    for (std::size_t j = 0; j < scenarioCount(); ++j) terms.push_back(scenarioTerm(j));
    return terms;
}

std::size_t TermWrapper::scenarioCount() const {
    Term* slots = column();
    // A column of 8 slots counts 8, although scenarioTerms has size 1.
    return slots != nullptr ? static_cast<std::size_t>(slots->slots()->size()) : scenarioTerms.size();
}

bool TermWrapper::varies() const {
    // The column test is needed because a column leaves scenarioTerms at size 1, like a shared
    // copy.
    return !main->deterministic || scenarioTerms.size() > 1 || column() != nullptr;
}

const DataStructures::Value& TermWrapper::slotValue(std::uint64_t j) const {
    if (Term* slots = column(); slots != nullptr && j < scenarioCount())
        return slots->slots()->cell(static_cast<int>(j)).current;
    return scenarioTerm(j)->current;
}

double TermWrapper::getValue() const {
    if (main == nullptr) fatalExit(std::cout, "Error in 'getValue()' - Term is empty.\n");
    return main->current.toDouble();
}

}  // namespace Vekton_Impl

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

TermWrapper::TermWrapper(Env* e) { setEnv(e); }

void TermWrapper::setEnv(Env* e) {
    env = e;
    env->addWrapper(this);
}

Term* TermWrapper::scenarioTerm(std::uint64_t j) const {
    if (column != nullptr && j < scenarioCount())
        return column->slots()->view(static_cast<int>(j), column->env, column->depth);
    const std::uint64_t n = scenarioTerms.size();
    if (j < n) return scenarioTerms[j];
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
    return column != nullptr ? static_cast<std::size_t>(column->slots()->size()) : scenarioTerms.size();
}

const DataStructures::Value& TermWrapper::slotValue(std::uint64_t j) const {
    if (column != nullptr && j < scenarioCount()) return column->slots()->cell(static_cast<int>(j)).current;
    return scenarioTerm(j)->current;
}

double TermWrapper::getValue() const {
    if (main == nullptr) fatalExit(std::cout, "Error in 'getValue()' - Term is empty.\n");
    return main->current.toDouble();
}

}  // namespace Vekton_Impl

#include "api/env_link.h"

#include <stdexcept>
#include <utility>

namespace Vekton_Impl {

const char* const environmentEndedText = "Environment has been ended!\n";
const char* const termEmptyText = "Term is empty!\n";

TermRef::TermRef(TermWrapper* wrapper, EnvLinkPtr link) : wrapper_(wrapper), link_(std::move(link)) {}

TermWrapper* TermRef::live() const
{
    if (wrapper_ == nullptr) return nullptr;
    if (!link_ || link_->env == nullptr) throw std::runtime_error(environmentEndedText);
    return wrapper_;
}

TermWrapper* TermRef::checked() const
{
    if (wrapper_ == nullptr) throw std::runtime_error(termEmptyText);
    return live();
}

}  // namespace Vekton_Impl

// Condition members of the facade: switch conditions over match terms or
// over the cases 0 .. n-1, and interval conditions.

#include <vector>

#include "api/env.h"
#include "engine/env.h"
#include "structures/condition_wrapper.h"

namespace Vekton {

SwitchCondition Env::switch_condition(const Term& condition, const std::vector<Term>& matches)
{
    std::vector<Vekton_Impl::TermWrapper*> handles{own(condition.ref())};
    for (const Term& match : matches) handles.push_back(own(match.ref()));
    return SwitchCondition(requireEnv()->switchCondition(handles), link_);
}

SwitchCondition Env::switch_condition(const Term& condition, int match_index)
{
    Vekton_Impl::TermWrapper* selector = own(condition.ref());
    return SwitchCondition(requireEnv()->switchCondition(selector, match_index), link_);
}

IntervalCondition Env::interval_condition(const Term& term)
{
    return IntervalCondition(requireEnv()->intervalCondition(own(term.ref())), link_);
}

}  // namespace Vekton

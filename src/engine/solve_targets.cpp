/*
 * Constraint names are appended as they come and found by binary search, so a lookup depends on
 * positions having been given in ascending order.
 */
#include "engine/solve_targets.h"

#include <algorithm>
#include <utility>

namespace Vekton_Impl {

void ConstraintNames::give(std::size_t position, std::string name) { named.emplace_back(position, std::move(name)); }

std::string ConstraintNames::of(std::size_t position) const {
    const auto given = std::lower_bound(named.begin(), named.end(), position,
                                        [](const auto& entry, std::size_t at) { return entry.first < at; });
    // With names at 2 and 5, position 3 lands on the entry for 5, fails the equality test and
    // yields "3".
    return given != named.end() && given->first == position ? given->second : std::to_string(position);
}

}  // namespace Vekton_Impl

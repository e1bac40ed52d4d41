#pragma once

#include <string>
#include <vector>

#include "api/env.h"
#include "api/term.h"

namespace Vekton {

// Installs a new handle over the target's term and copies as the environment's
// objective, then runs the optimisation driver for `timeLimit` seconds, or until
// the objective reaches the bound; returns the objective's final value. A NaN
// time limit, an ended environment and an empty target or one of another
// environment are refused before anything changes; a target that depends on
// random data is refused after it was installed.
double minimize(Env& env, const Term& target, double timeLimit, double lowerBound = -1e20);
double maximize(Env& env, const Term& target, double timeLimit, double upperBound = 1e20);
// Takes the texts of the failures met while the last failed solve restored
// its best assignment (empty when there were none): notes for its exception.
std::vector<std::string> takeFailureNotes(Env& env);
// Seconds the last solve spent in moves (0 for an ended environment): the
// benchmarks set it against the solve's wall time.
double lastSolveMoveSeconds(const Env& env);
// Makes the environment's solves measure their time by counting the
// evaluations of their search target, each `seconds` long, instead of
// reading the steady clock (0 or less: the steady clock again), so that a
// seeded solve takes the same steps on any machine and load: for tests that
// judge what a search finds. An evaluation over every future (not a repeat
// of the last one) takes `fullSeconds` when that is longer, as it does
// beside one on the sampled futures. Nothing happens to an ended environment.
void countEvaluations(Env& env, double seconds, double fullSeconds = 0);

}  // namespace Vekton

// Members of the facade over the search parameters and the solution files:
// each checks for a live environment and forwards.

#include <string>
#include <vector>

#include "api/env.h"
#include "engine/env.h"

namespace Vekton {

namespace {

// Parameter rows the size and likelihood setters address.
constexpr int localImprovementRows[] = {0, 6};
constexpr int globalImprovementRow = 4;
constexpr int explorationRows[] = {8, 9};
constexpr int restartLikelihoodRow = 12;

}  // namespace

void Env::set_default_parameters(const std::vector<double>& probabilities)
{
    requireEnv()->setDefaultParameters(probabilities);
}

std::vector<double> Env::get_parameters() { return requireEnv()->getParameters(); }

void Env::set_parameters(const std::string& path) { requireEnv()->setParameters(path); }

void Env::set_parameters(const std::vector<double>& values)
{
    requireEnv()->setParameters(static_cast<int>(values.size()), values.data());
}

void Env::set_local_improvement_size(double p)
{
    Vekton_Impl::Env* env = requireEnv();
    for (int row : localImprovementRows) env->setParameterProbability(p, row);
}

void Env::set_global_improvement_size(double p) { requireEnv()->setParameterProbability(p, globalImprovementRow); }

void Env::set_exploration_size(double a, double b)
{
    requireEnv()->setParameterProbabilities({{explorationRows[0], a}, {explorationRows[1], b}});
}

void Env::set_restart_likelihood(double p) { requireEnv()->setParameterProbability(p, restartLikelihoodRow); }

void Env::write_solution(const std::string& path) { requireEnv()->writeSolution(path); }

void Env::initialize_solution(const std::string& path) { requireEnv()->initializeSolution(path); }

}  // namespace Vekton

#pragma once

#include <vector>

namespace Vekton_Impl {

class VariableTerm;

// The assignment at which a solve's last layered evaluation over every
// future completed: while the variables hold it and nothing else changed
// (see forget), the stores hold that evaluation's values and the next
// evaluation only updates the top layer.
class KeptEvaluation {
public:
    // Keeps the evaluation just completed at the values `assignment` holds.
    void keep(const std::vector<VariableTerm*>& assignment);
    // True when an evaluation is kept and `assignment` holds the values it was taken at.
    bool holds(const std::vector<VariableTerm*>& assignment) const;
    // Keeps none: the model, the futures or the stores may have changed.
    void forget() { kept = false; }

private:
    bool kept = false;
    std::vector<double> at;  // the variables' values the kept evaluation was taken at
};

}  // namespace Vekton_Impl

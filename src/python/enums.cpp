// The enumerations `StatusType` and `AggregatorType`. Each is registered with
// its values in table order and then exported, so every value is also a
// module attribute.
#include <initializer_list>
#include <utility>

#include "api/aggregator_type.h"
#include "api/status_type.h"
#include "python/registration.h"

namespace py = pybind11;

namespace Vekton {
namespace {

// Callers name E explicitly, because it cannot be deduced from the nested braces of the table. Row
// order sets only the order of registration; the number behind a name is that of the C++
// enumerator.
template <class E>
void registerEnum(py::module_& m, const char* name, std::initializer_list<std::pair<const char*, E>> values) {
    py::enum_<E> type(m, name);
    for (const auto& [valueName, value] : values) type.value(valueName, value);
    // Copies the entries added so far into the module, so it has to follow the loop. With both
    // enumerations exported into one module, a value name used in both tables would end up bound
    // to the later one.
    type.export_values();
}

}  // namespace

// An enumerator without a row here would still convert to Python, but would have no name there.
void registerStatusType(py::module_& m) {
    registerEnum<StatusType>(m, "StatusType",
                             {{"optimal", optimal},
                              {"unoptimized", unoptimized},
                              {"infeasibleProblem", infeasibleProblem},
                              {"infeasibleSolution", infeasibleSolution},
                              {"malformed", malformed},
                              {"bounded", bounded},
                              {"timeout", timeout}});
}

// Max, for example, is reachable as AggregatorType.Max and as a plain module attribute, both the
// same object.
void registerAggregatorType(py::module_& m) {
    registerEnum<AggregatorType>(m, "AggregatorType",
                                 {{"And", And},
                                  {"Max", Max},
                                  {"Mean", Mean},
                                  {"Min", Min},
                                  {"Norm_1", Norm_1},
                                  {"Average_Absolute_Value", Average_Absolute_Value},
                                  {"Norm_2", Norm_2},
                                  {"RMSV", RMSV},
                                  {"Or", Or},
                                  {"Product", Product},
                                  {"Sample_Variance", Sample_Variance},
                                  {"Geometric_Mean", Geometric_Mean},
                                  {"STDEV", STDEV},
                                  {"Sum", Sum},
                                  {"Variance", Variance},
                                  {"ArgMax", ArgMax},
                                  {"ArgMin", ArgMin}});
}

}  // namespace Vekton

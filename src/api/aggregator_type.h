#pragma once

namespace Vekton {

// Kinds of aggregation; the same codes select list, conditioned and scenario
// aggregations.
enum AggregatorType : int {
    And = 0,
    Max = 1,
    Mean = 2,
    Min = 3,
    Norm_1 = 4,
    Average_Absolute_Value = 5,
    Norm_2 = 6,
    RMSV = 7,
    Or = 8,
    Product = 9,
    Sample_Variance = 10,
    Geometric_Mean = 11,
    STDEV = 12,
    Sum = 13,
    Variance = 14,
    ArgMax = 15,
    ArgMin = 16
};

}  // namespace Vekton

import pytest

import zentrivox
from zentrivox import AggregatorType, StatusType

STATUS = [("optimal", 6), ("unoptimized", 0), ("infeasibleProblem", 2), ("infeasibleSolution", 3),
          ("malformed", 1), ("bounded", 5), ("timeout", 4)]
AGGREGATORS = ["And", "Max", "Mean", "Min", "Norm_1", "Average_Absolute_Value", "Norm_2", "RMSV", "Or", "Product",
               "Sample_Variance", "Geometric_Mean", "STDEV", "Sum", "Variance", "ArgMax", "ArgMin"]
TABLES = [(StatusType, STATUS), (AggregatorType, list(zip(AGGREGATORS, range(17))))]


@pytest.mark.parametrize("enum, table", TABLES)
def test_values_in_registration_order_and_exported(enum, table):
    assert [(name, int(value)) for name, value in enum.__members__.items()] == table
    for name, code in table:
        value = getattr(enum, name)
        assert getattr(zentrivox, name) == value
        assert value == code and code == value
        assert enum(code) == value
        assert value.name == name and value.value == code
        assert hash(value) == code


def test_values_have_no_order_and_no_arithmetic():
    with pytest.raises(TypeError):
        StatusType.optimal < StatusType.timeout
    with pytest.raises(TypeError):
        AggregatorType.Max | AggregatorType.Min


def test_comparison_with_non_numbers():
    assert (StatusType.optimal == None) is False  # noqa: E711
    assert StatusType.optimal != AggregatorType.And


def test_text_forms():
    assert str(StatusType.bounded) == "StatusType.bounded"
    assert repr(AggregatorType.Mean) == "<AggregatorType.Mean: 2>"

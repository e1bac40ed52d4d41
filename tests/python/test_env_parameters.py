import math
import struct

import pytest

import zentrivox
from zentrivox import Env, PyExp

ROWS, ROW_LENGTH = 15, 12


def score(p):
    """The score the parameter list reports for a row of probability p."""
    return min(max(round(-250 * math.log10(p)), 0), 1000)


def row_scores(env):
    table = env.get_parameters()
    assert len(table) == ROWS * ROW_LENGTH
    assert all(v == 0 for i, v in enumerate(table) if i % ROW_LENGTH != ROW_LENGTH - 1)
    return table[ROW_LENGTH - 1::ROW_LENGTH]


@pytest.mark.parametrize("setter, rows", [
    (lambda env: env.set_local_improvement_size(0.01), {0: score(0.01), 6: score(0.01)}),
    (lambda env: env.set_global_improvement_size(0.1), {4: score(0.1)}),
    (lambda env: env.set_exploration_size(0.1, 0.2), {8: score(0.1), 9: score(0.2)}),
    (lambda env: env.set_restart_size(0.1, 0.2), {8: score(0.1), 9: score(0.2)}),
    (lambda env: env.set_restart_likelihood(1e-9), {12: 1000}),
    (lambda env: env.set_restart_likelihood(1), {12: 0}),
    (lambda env: env.set_global_improvement_size(1), {4: 0}),
])
def test_probability_setters_change_their_rows_only(env, setter, rows):
    before = row_scores(env)
    setter(env)
    after = row_scores(env)
    assert {r: after[r] for r in rows} == rows
    assert [a for r, a in enumerate(after) if r not in rows] == [b for r, b in enumerate(before) if r not in rows]


def test_parameter_lists(env):
    default = row_scores(env)
    env.set_default_parameters([0.1] * ROWS)
    assert row_scores(env) == [score(0.1)] * ROWS
    env.set_parameters((0.0,) * (ROWS * ROW_LENGTH))
    assert row_scores(env) == [score(0.5)] * ROWS
    scaled = ([0.0] * (ROW_LENGTH - 1) + [score(0.1)]) * ROWS + [10.0] * 11
    env.set_parameters(scaled)
    assert row_scores(env) == [score(0.1)] * ROWS
    env.set_parameters([])
    assert row_scores(env) == default


TABLE = ROWS * ROW_LENGTH
SCALED = ([0.0] * (ROW_LENGTH - 1) + [250.0]) * ROWS + [1000.0] * 11


def replaced(values, at, value):
    return values[:at] + [value] + values[at + 1:]


@pytest.mark.parametrize("call", [
    lambda env: env.set_parameters([0.0] * 5),
    lambda env: env.set_parameters([0.0] * 181),
    lambda env: env.set_default_parameters([0.1] * 14),
    # Values the learned parameters cannot turn into a percentage.
    lambda env: env.set_parameters(replaced([0.0] * TABLE, ROW_LENGTH - 1, math.nan)),
    lambda env: env.set_parameters(replaced([0.0] * TABLE, 3, math.inf)),
    lambda env: env.set_parameters(replaced(SCALED, 3, math.nan)),
    lambda env: env.set_parameters(replaced(SCALED, TABLE + 2, math.inf)),
    lambda env: env.set_parameters(replaced(SCALED, ROW_LENGTH - 1, -5.0)),
    lambda env: env.set_default_parameters(replaced([0.1] * ROWS, 7, math.nan)),
    lambda env: env.set_restart_likelihood(math.nan),
    lambda env: env.set_exploration_size(0.1, math.nan),
])
def test_refused_parameters_change_nothing(env, call):
    env.set_global_improvement_size(0.1)
    before = env.get_parameters()
    with pytest.raises(PyExp) as info:
        call(env)
    assert str(info.value) == "Error in Parameter Structure!\n"
    assert env.get_parameters() == before


def test_parameter_file(env, tmp_path):
    path = tmp_path / "parameters.txt"
    rows = "\n".join(",".join(["0"] * (ROW_LENGTH - 1) + ["100"]) for _ in range(ROWS))
    path.write_text(rows + "\n" + ",".join(["10"] * 11) + "\n")
    env.set_parameters(str(path))
    assert row_scores(env) == [score(0.1)] * ROWS
    env.set_local_improvement_size(0.5)
    before = env.get_parameters()
    env.set_parameters(str(tmp_path / "missing.txt"))
    assert env.get_parameters() == before


def test_parameter_rows_are_printed_to_the_process_output(env, capfd):
    env.get_parameters()
    out = capfd.readouterr().out
    assert out.startswith("11:") and out.endswith("\n")
    assert out.count("(") == ROWS


@pytest.mark.parametrize("call", [
    lambda env: env.set_parameters(None),
    lambda env: env.set_parameters("ab", 1),
    lambda env: env.set_default_parameters("0.1"),
    lambda env: env.set_local_improvement_size("0.1"),
    lambda env: env.set_exploration_size(0.1),
    lambda env: env.set_restart_size(p=0.1, q=0.1),
    lambda env: env.write_solution(None),
    lambda env: env.initialize_solution(3),
])
def test_arguments_no_form_takes(env, call):
    with pytest.raises(TypeError):
        call(env)


def model(env, start=True):
    """x continuous in [0, 10], y ordinal in 0..5; (6.25, 4) when started."""
    if start:
        return env.continuous(0, 10, 6.25), env.ordinal(0, 5, 4)
    return env.continuous(0, 10), env.ordinal(0, 5)


def test_written_solution_starts_the_next_solve(tmp_path, capfd):
    path = str(tmp_path / "best.sol")
    first = Env()
    model(first)
    first.write_solution(path)
    first.end()
    with open(path, "rb") as f:
        assert struct.unpack("<2d", f.read()) == (6.25, 4.0)

    second = Env()
    x, y = model(second, start=False)
    second.initialize_solution(path)
    assert capfd.readouterr().out == f"reading initial solution\nREADING INITIAL FROM {path}\n"
    target = second.sqr(x - 6.25) + second.sqr(y - 4)
    assert second.minimize(target, 0.5, 0.0) == 0.0
    assert (x.get_value(), y.get_value()) == (6.25, 4.0)
    assert second.get_status() == zentrivox.bounded
    second.end()


def test_writing_replaces_the_file_and_leaves_no_helper(env, tmp_path):
    path = tmp_path / "best.sol"
    path.write_bytes(b"old content that is longer than the solution")
    model(env)
    env.write_solution(str(path))
    env.write_solution(str(path))
    assert struct.unpack("<2d", path.read_bytes()) == (6.25, 4.0)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["best.sol"]


def test_a_model_without_variables_writes_nothing(env, tmp_path):
    path = tmp_path / "best.sol"
    env.convert(3)
    env.write_solution(str(path))
    assert not path.exists()


def test_an_unwritable_solution_file_is_refused(env, tmp_path):
    model(env)
    with pytest.raises(PyExp):
        env.write_solution(str(tmp_path / "no such folder" / "best.sol"))
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("content", [None, b"", struct.pack("<d", 6.25), struct.pack("<2d", 6.25, 4)[:-1]])
def test_short_or_missing_solution_files_are_not_read(env, tmp_path, capfd, content):
    path = tmp_path / "best.sol"
    if content is not None:
        path.write_bytes(content)
    x, y = model(env, start=False)
    env.initialize_solution(str(path))
    assert capfd.readouterr().out.endswith("could not read initial solution!\n")
    env.maximize(x, 0.1, 0.0)
    assert (x.get_value(), y.get_value()) == (0.0, 0.0)


def test_a_solution_read_for_other_variables_is_not_used(env, tmp_path):
    path = tmp_path / "best.sol"
    path.write_bytes(struct.pack("<2d", 6.25, 4))
    x, y = model(env, start=False)
    env.initialize_solution(str(path))
    env.continuous(0, 1)
    env.maximize(x, 0.1, 0.0)
    assert (x.get_value(), y.get_value()) == (0.0, 0.0)

import pytest

import zentrivox
from zentrivox import PyExp

EQ = "Error when creating EQSystem Term\n"


def gauss(a, b):
    """Solves a x = b by Gaussian elimination with partial pivoting; None when a is singular."""
    n = len(a)
    m = [list(map(float, row)) + [float(v)] for row, v in zip(a, b)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        if abs(m[p][c]) < 1e-12:
            return None
        m[c], m[p] = m[p], m[c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    x = [0.0] * n
    for r in reversed(range(n)):
        x[r] = (m[r][n] - sum(m[r][k] * x[k] for k in range(r + 1, n))) / m[r][r]
    return x


def values(terms):
    return [t.get_value() for t in terms]


def assert_close(got, want):
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert g == pytest.approx(w, rel=1e-9, abs=1e-9)


A = [[4, -2, 1, 0], [3, 6, -4, 2], [2, 1, 8, -5], [0, 3, 1, 7]]
RHS = [[12, -25, 32, 9], [1, 0, 0, 0], [0.5, -1.5, 2, 7.25]]


def sparse_form(env, a):
    entries = [(i, j, v) for i, row in enumerate(a) for j, v in enumerate(row) if v != 0]
    return [env.convert(float(v)) for _, _, v in entries], [i for i, _, _ in entries], [j for _, j, _ in entries]


@pytest.mark.parametrize("form", ["dense", "sparse"])
def test_systems_solve_every_right_hand_side(env, form):
    rhs = [env.convert([float(v) for v in b]) for b in RHS]
    if form == "dense":
        system = env.equation_system(env.convert([[float(v) for v in row] for row in A]), rhs)
    else:
        nonzeros, rows, columns = sparse_form(env, A)
        system = env.equation_system(nonzeros, rows, columns, rhs)
    assert system.get_solution_status().get_value() == 1
    solutions = system.get_solutions()
    assert len(solutions) == 3 and all(len(s) == 4 for s in solutions)
    for b, solution in zip(RHS, solutions):
        assert_close(values(solution), gauss(A, b))
    assert_close(values(system.get_solution(2)), gauss(A, RHS[2]))


# The coefficients follow two decision variables; after a solve the
# solutions equal Gaussian elimination at the values the search left.
@pytest.mark.parametrize("form", ["dense", "sparse"])
def test_solutions_follow_their_coefficients_through_a_solve(env, form):
    p = env.continuous(1, 3)
    q = env.ordinal(-2, 2)
    a = [[p, 1.0], [q, 2.0 + p]]
    b = [[3.0, q * 2 + 1]]
    terms = lambda rows: [[t if isinstance(t, zentrivox.Term) else env.convert(t) for t in row] for row in rows]
    if form == "dense":
        system = env.equation_system(terms(a), terms(b))
    else:
        flat = [t for row in terms(a) for t in row]
        system = env.equation_system(flat, [0, 0, 1, 1], [0, 1, 0, 1], terms(b))
    x, y = system.get_solution(0)
    # The solution (x, y) with x closest to 0.25 and y as large as it gets.
    env.minimize(env.abs(x - 0.25) - y * 0.01, 0.3)
    pv, qv = p.get_value(), q.get_value()
    want = gauss([[pv, 1.0], [qv, 2.0 + pv]], [3.0, 2 * qv + 1])
    assert_close([x.get_value(), y.get_value()], want)
    assert system.get_solution_status().get_value() == 1


@pytest.mark.parametrize("form", ["dense", "sparse"])
def test_singular_system_keeps_the_last_solution(env, form):
    c = env.ordinal(0, 4)
    if form == "dense":
        system = env.equation_system([[env.convert(1.0), env.convert(2.0)], [c, env.convert(4.0)]],
                                     [env.convert([5.0, 6.0])])
    else:
        system = env.equation_system(env.convert([1.0, 2.0]) + [c, env.convert(4.0)], [0, 0, 1, 1], [0, 1, 0, 1],
                                     [env.convert([5.0, 6.0])])
    status = system.get_solution_status()
    solution = system.get_solution(0)
    # c starts at 0: [[1, 2], [0, 4]] x = (5, 6).
    assert status.get_value() == 1
    assert_close(values(solution), [2, 1.5])
    env.minimize(env.abs(c - 2), 0.2, 0)  # reaches c = 2: singular
    assert c.get_value() == 2
    assert status.get_value() == 0
    # The solution of the last regular matrix the search evaluated stays.
    kept = values(solution)
    assert any(all(abs(k - w) < 1e-9 for k, w in zip(kept, gauss([[1, 2], [other, 4]], [5, 6])))
               for other in (0, 1, 3, 4))


def test_condition_switches_the_system_off(env):
    x = env.ordinal(0, 4)
    on = x >= 2
    matrix = env.convert([[2.0, 0.0], [0.0, 4.0]])
    system = env.equation_system(matrix=matrix, rhs=[[x, x * 2]], condition=on)
    status, solution = system.get_solution_status(), system.get_solution(0)
    assert status.get_value() == -1
    assert values(solution) == [0, 0]
    env.minimize(env.abs(x - 3), 0.2, 0)
    assert status.get_value() == 1
    assert_close(values(solution), [x.get_value() / 2, x.get_value() / 2])
    nonzeros = env.convert([2.0, 4.0])
    sparse = env.equation_system(nonzeros=nonzeros, row=[0, 1], columns=[0, 1], rhs=[[x, x]], condition=x < 1)
    assert sparse.get_solution_status().get_value() == -1


def test_dense_system_without_right_hand_sides(env):
    system = env.equation_system(env.convert([[1.0, 2.0], [2.0, 4.0]]), [])
    assert system.get_solutions() == []
    assert system.get_solution_status().get_value() == 0


def test_stochastic_environment_keeps_deterministic_systems_deterministic():
    env = zentrivox.Env(True)
    system = env.equation_system(env.convert([[2.0]]), [env.convert([3.0])])
    (x,) = system.get_solution(0)
    assert x.is_deterministic() and x.get_value() == 1.5
    env.end()


def _terms(env, n):
    return [env.convert(float(k + 1)) for k in range(n)]


@pytest.mark.parametrize("call, text", [
    (lambda env, t: env.equation_system([t[0], t[1]], [0, 1], [0], [[t[2], t[3]]]),
     "Must specify row and column indices for each non-zero marix entry!\n"),
    (lambda env, t: env.equation_system([t[0], t[1]], [0], [0, 1], []),
     "Must specify row and column indices for each non-zero marix entry!\n"),
    (lambda env, t: env.equation_system([t[0], t[1]], [0, 1], [0, 1], []),
     "Must provide at least one right-hand-side vector!\n"),
    (lambda env, t: env.equation_system([t[0], t[1]], [0, 1], [0, 1], [[t[2], t[3]], [t[4]]]),
     "Right hand side vectors do not all have the same dimensionality!\n"),
    (lambda env, t: env.equation_system([], [], [], [[t[2], t[3]]]),
     "Must specify at least one non-zero matrix entry!\n"),
    (lambda env, t: env.equation_system([t[0], t[1]], [0, 2], [0, 1], [[t[2], t[3]]]),
     "Row and column indices must lie in [0,n-1], n being the size of the right-hand sides!\n"),
    (lambda env, t: env.equation_system([t[0], t[1]], [0, 0], [1, 1], [[t[2], t[3]]]),
     "Each matrix position may be given only once!\n"),
    (lambda env, t: env.equation_system([t[0]], [0], [0], [[t[1]]], t[2]),
     "Condition must be a Boolean term!\n"),
    (lambda env, t: env.equation_system([[t[0], t[1]], [t[2]]], [[t[4], t[5]]]), "Matrix is not square!\n"),
    (lambda env, t: env.equation_system([[t[0], t[1]], [t[2], t[3]]], [[t[4], t[5], t[0]]]),
     "Right hand side vectors must match matrix size!\n"),
    (lambda env, t: env.equation_system([[t[0]]], [[t[1]]], t[2]), "Condition must be a Boolean term!\n"),
])
def test_size_and_argument_errors(env, call, text):
    with pytest.raises(PyExp) as info:
        call(env, _terms(env, 6))
    assert str(info.value) == EQ + text


@pytest.mark.parametrize("call", [
    lambda env, t: env.equation_system(nonzeros=[t[0], t[1]], rows=[0, 1], columns=[0, 1], rhs=[[t[2], t[3]]],
                                       condition=env.convert(True)),
    lambda env, t: env.equation_system([t[0]], [0.0], [0], [[t[1]]]),
    lambda env, t: env.equation_system([t[0]], [2**31], [0], [[t[1]]]),
    lambda env, t: env.equation_system([[t[0]]], [[None]]),
    lambda env, t: env.equation_system([[t[0]]], [[t[1]]], None),
    lambda env, t: env.equation_system("ab", [[t[1]]]),
    lambda env, t: env.equation_system([[t[0]]]),
])
def test_forms_that_do_not_bind_raise_type_error(env, call):
    with pytest.raises(TypeError):
        call(env, _terms(env, 4))


def test_accessors(env):
    t = _terms(env, 7)
    system = env.equation_system(((t[0], t[1]), (t[2], t[3])), [(t[4], t[5]), (t[6], t[0])])
    assert system.get_solution(1)[0] is not system.get_solution(1)[0]
    assert values(system.get_solution(True)) == values(system.get_solution(1))
    for bad in (2, -1):
        with pytest.raises(PyExp):
            system.get_solution(bad)
    with pytest.raises(TypeError):
        system.get_solution(0.0)
    with pytest.raises(TypeError, match="No constructor defined"):
        zentrivox.EQSystem()


def test_handles_of_an_ended_environment_raise():
    env = zentrivox.Env()
    system = env.equation_system(env.convert([[1.0]]), [env.convert([1.0])])
    env.end()
    with pytest.raises(PyExp, match="Environment has been ended!\n"):
        system.get_solutions()
    with pytest.raises(PyExp, match="Environment has been ended!\n"):
        env.equation_system([[zentrivox.Term()]], [])


def test_empty_and_foreign_terms_are_refused(env):
    other = zentrivox.Env()
    with pytest.raises(PyExp, match="Term is empty!\n"):
        env.equation_system([[zentrivox.Term()]], [])
    with pytest.raises(PyExp, match="Term belongs to another environment!\n"):
        env.equation_system([[other.convert(1.0)]], [])
    other.end()


def test_solutions_follow_random_right_hand_sides_over_the_futures():
    env = zentrivox.Env(True)
    env.set_stochastic_parameters(30, 0.9)
    env.seed(8)
    r = [env.continuous_uniform(-5.0, 5.0), env.discrete_uniform(0, 9)]
    a = [[3.0, 1.0], [1.0, 2.0]]
    for system in (env.equation_system(env.convert(a), [r]),
                   env.equation_system(env.convert([3.0, 1.0, 1.0, 2.0]), [0, 0, 1, 1], [0, 1, 0, 1], [r])):
        solution = [t.get_values() for t in system.get_solution(0)]
        assert not system.get_solution(0)[0].is_deterministic()
        for f, b in enumerate(zip(*(t.get_values() for t in r))):
            assert_close([s[f] for s in solution], gauss(a, b))
    env.end()

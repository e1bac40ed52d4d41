import importlib.util
import pathlib

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "portfolio.py"


def load_example():
    spec = importlib.util.spec_from_file_location("portfolio", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_found_portfolio_is_close_to_the_linear_programs_optimum():
    portfolio = load_example()
    weights, found, best = portfolio.main(futures=5000, seconds=1.5)
    assert min(weights) >= 0 and abs(sum(weights) - 1) < 1e-9
    assert sum(w * m for w, m in zip(weights, portfolio.MEANS)) >= portfolio.TARGET - 1e-6
    # The optimum is a lower bound on every feasible portfolio; the search
    # estimates the tail from 300 sampled futures, so it lands near it.
    assert best <= found + 1e-9
    assert found - best <= 0.2 * best

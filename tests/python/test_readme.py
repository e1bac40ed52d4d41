"""Every ```python snippet of README.md runs on its own, and type-checks
against the package's stubs."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

import zentrivox

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
SNIPPETS = re.findall(r"^```python\n(.*?)^```$", README.read_text(), flags=re.S | re.M)
# The folder holding the package, so that a child process and mypy find the
# module and its stubs as an installed package.
PACKAGE_PARENT = str(pathlib.Path(zentrivox.__file__).resolve().parents[1])


def _line(snippet):
    return README.read_text()[:README.read_text().index(snippet)].count("\n") + 1


def _child_env():
    return {**os.environ, "PYTHONPATH": os.pathsep.join([PACKAGE_PARENT, *sys.path])}


@pytest.mark.parametrize("snippet", SNIPPETS, ids=[f"line{_line(s)}" for s in SNIPPETS])
def test_snippet_runs(snippet, tmp_path):
    result = subprocess.run([sys.executable, "-c", snippet], cwd=tmp_path, env=_child_env(), capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr


def test_snippets_type_check_against_the_stubs(tmp_path):
    assert (pathlib.Path(PACKAGE_PARENT) / "zentrivox" / "py.typed").is_file()
    assert (pathlib.Path(PACKAGE_PARENT) / "zentrivox" / "__init__.pyi").is_file()
    files = []
    for snippet in SNIPPETS:
        path = tmp_path / f"readme_line{_line(snippet)}.py"
        path.write_text(snippet)
        files.append(str(path))
    result = subprocess.run([sys.executable, "-m", "mypy", "--check-untyped-defs", "--cache-dir",
                             str(tmp_path / "cache"), *files], cwd=tmp_path,
                            env={**os.environ, "PYTHONPATH": PACKAGE_PARENT}, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def test_type_check_catches_a_wrong_call(tmp_path):
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import zentrivox\nenv = zentrivox.Env()\nenv.continuous('low', 3)\nenv.sum(1, 2)\n")
    result = subprocess.run([sys.executable, "-m", "mypy", "--cache-dir", str(tmp_path / "cache"), str(wrong)],
                            cwd=tmp_path, env={**os.environ, "PYTHONPATH": PACKAGE_PARENT}, capture_output=True,
                            text=True)
    assert result.returncode == 1
    assert 'No overload variant of "continuous"' in result.stdout and '"sum" of "Env"' in result.stdout

"""The stub writer run as a build backend runs it: inside an interpreter
that sees pybind11-stubgen only through PYTHONPATH, as pip's isolated build
environment provides it."""
import pathlib
import shutil
import subprocess
import sys
import venv

import pytest

import zentrivox

stubgen = pytest.importorskip("pybind11_stubgen")

WRITER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "write_stubs.py"


def test_stubs_are_written_where_the_generator_comes_through_pythonpath(tmp_path):
    bare = tmp_path / "bare"
    venv.create(bare, with_pip=False)
    package = tmp_path / "parent" / "zentrivox"
    package.mkdir(parents=True)
    shutil.copy(zentrivox.__file__, package)
    tools = str(pathlib.Path(stubgen.__file__).resolve().parents[1])
    python = bare / "bin" / "python"
    assert subprocess.run([python, "-c", "import pybind11_stubgen"], capture_output=True).returncode != 0
    done = subprocess.run([python, str(WRITER), str(package.parent)], env={"PYTHONPATH": tools},
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    stub = (package / "__init__.pyi").read_text()
    assert "class Env:" in stub and "import builtins" in stub
    assert (package / "py.typed").is_file()

"""Writes the type stubs of the built zentrivox package: pybind11-stubgen reads
the module's signatures, then two things it cannot know are put right.

- A class registered after a method that names it appears in that method's
  signature under its native name (``Vekton::UserEvalTerm``); it becomes the
  Python class of the same name, and a native type without Python class
  becomes ``typing.Any``.
- ``Env`` has a method named ``bool``, which hides the builtin inside the
  class body; every annotation names ``builtins.bool`` instead.

Usage: write_stubs.py PACKAGE_PARENT (the folder holding the package
zentrivox/, which must be importable from there).
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

MODULE = "zentrivox"


def fix(stub, classes):
    def native(match):
        name = match.group(0).rsplit("::", 1)[1]
        return name if name in classes else "typing.Any"

    stub = re.sub(r"\b\w+(?:::\w+)+", native, stub)
    stub = re.sub(r"(?<![\w.])bool\b(?!\()", "builtins.bool", stub)
    return stub.replace("import typing\n", "import builtins\nimport typing\n", 1)


def main(parent):
    parent = pathlib.Path(parent).resolve()
    sys.path.insert(0, str(parent))
    module = __import__(MODULE)
    classes = {name for name, value in vars(module).items() if isinstance(value, type)}
    # The package goes in front of the caller's own PYTHONPATH, which is how
    # a build environment (pip's isolated one among them) brings the generator.
    path = os.pathsep.join([str(parent), *filter(None, [os.environ.get("PYTHONPATH")])])
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, "-m", "pybind11_stubgen", MODULE, "--print-invalid-expressions-as-is",
                              "-o", out], cwd=parent, env={**os.environ, "PYTHONPATH": path},
                             capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"pybind11-stubgen failed:\n{run.stdout}{run.stderr}")
        stub = (pathlib.Path(out) / MODULE / "__init__.pyi").read_text()
    package = parent / MODULE
    (package / "__init__.pyi").write_text(fix(stub, classes))
    (package / "py.typed").write_text("")


if __name__ == "__main__":
    main(sys.argv[1])

"""The package as a user meets it: help() shows each function's real
signature and documentation, __version__ is the project's, and a build in
a venv that cannot import pybind11 says in one line what to do."""

import importlib.metadata
import inspect
import os
import pydoc
import re
import shutil
import subprocess
import sys

import pytest

import declsift
from conftest import ROOT

PATHS = "collections.abc.Iterable[str | bytes | os.PathLike]"
SIGNATURES = {
    "describe": "(source: bytes | str, path: str | bytes | os.PathLike = '<input>', *, form: str = 'basic')"
                " -> list[dict] | dict",
    "describe_json": "(source: bytes | str, path: str | bytes | os.PathLike = '<input>', *, form: str = 'basic')"
                     " -> str",
    "describe_file": "(path: str | bytes | os.PathLike, *, form: str = 'basic') -> list[dict] | dict",
    "walk": f"(paths: {PATHS}, *, all: bool = False, follow: bool = False)"
            " -> collections.abc.Iterator[tuple[str, OSError | None]]",
    "describe_paths": f"(paths: {PATHS}, jobs: int | None = None, *, all: bool = False, follow: bool = False,"
                      " form: str = 'basic', walked: bool = False)"
                      " -> collections.abc.Iterator[tuple[str, list[dict] | dict | Exception]]",
    "json_lines": f"(paths: {PATHS}, jobs: int | None = None, *, all: bool = False, follow: bool = False,"
                  " form: str = 'basic', walked: bool = False)"
                  " -> collections.abc.Iterator[tuple[int, str]]",
}


@pytest.mark.parametrize("name", SIGNATURES)
def test_help_shows_the_signature_and_the_documentation(name):
    function = getattr(declsift, name)
    lines = pydoc.render_doc(function, renderer=pydoc.plaintext).splitlines()
    assert lines[0] == f"Python Library Documentation: function {name} in module declsift"
    assert lines[2] == name + SIGNATURES[name]
    assert inspect.getdoc(function) and lines[3].strip() == inspect.getdoc(function).splitlines()[0]
    assert "PyCapsule" not in "\n".join(lines)


def test_the_functions_take_their_arguments_by_their_names(tmp_path):
    (tmp_path / "a.go").write_bytes(b"package p\n\nfunc F() {}\n")
    assert declsift.describe(source=b"package p\n", path="a.go") == []
    assert declsift.describe_file(path=tmp_path / "a.go")[0]["name"] == "F"
    assert [status for status, _ in declsift.json_lines(paths=[tmp_path], jobs=1, all=True)] == [0]


def test_version_is_the_project_version(batch_program):
    project = re.search(r"project\(declsift VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert declsift.__version__ == project
    assert importlib.metadata.version("declsift") == project
    printed = subprocess.run([str(batch_program), "--version"], capture_output=True, text=True, check=True)
    assert printed.stdout == f"declsift-batch {project}\n"


def test_a_venv_without_system_packages_is_told_what_is_missing(tmp_path):
    source = tmp_path / "src"
    shutil.copytree(ROOT / "python", source / "python",
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "*.so", "dist"))
    shutil.copy(ROOT / "CMakeLists.txt", source)
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", str(venv)], check=True)
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    done = subprocess.run([str(venv / "bin/pip"), "install", "--no-build-isolation", "--no-index", "./python"],
                          cwd=source, capture_output=True, text=True, env=environment, check=False)
    output = done.stdout + done.stderr
    assert done.returncode != 0
    expected = ("declsift: building needs pybind11, which this Python cannot import: install Debian's "
                "pybind11-dev and python3-pybind11, and make the venv with --system-site-packages, "
                "which lets it import them")
    assert expected in [line.strip() for line in output.splitlines()], output
    assert "Traceback" not in output and "ModuleNotFoundError" not in output

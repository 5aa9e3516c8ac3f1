"""Shared fixtures: the declsift program that the package is compared with,
and the repository's golden fixtures."""

import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent.parent
GOLDEN = ROOT / "tests" / "golden"


def cli_path():
    """DECLSIFT_CLI, as CTest sets it; otherwise the debug build's program."""
    return Path(os.environ.get("DECLSIFT_CLI", ROOT / "build/debug/tools/declsift/declsift"))


@pytest.fixture(scope="session")
def cli():
    """Runs the program on a path from inside a directory: (stdout bytes, status)."""
    program = cli_path()
    if not program.exists():
        pytest.skip(f"no declsift program at {program}; set DECLSIFT_CLI")

    def run(path, cwd=None):
        done = subprocess.run([str(program), path], cwd=cwd, capture_output=True, check=False)
        assert done.stderr == b""
        return done.stdout, done.returncode

    return run


def golden_fixtures():
    return sorted(GOLDEN.glob("*/*.go"))


@pytest.fixture(scope="session")
def batch_program():
    """declsift-batch: DECLSIFT_BATCH, as CTest sets it, or the debug build's."""
    program = Path(os.environ.get("DECLSIFT_BATCH", ROOT / "build/debug/tools/declsift-batch/declsift-batch"))
    if not program.exists():
        pytest.skip(f"no declsift-batch at {program}; set DECLSIFT_BATCH")
    return program

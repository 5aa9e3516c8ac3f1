"""A run inherited across fork(): its threads stay in the parent, so in the
child it raises RuntimeError when used and is dropped without waiting for
them; the parent's run goes on, and the child can start runs of its own."""

import os
import signal
import subprocess
import sys

import pytest

FILES = 300

# Run in a process of its own, so that the forked child can exit as it
# likes: argv[1] is the directory, argv[2] what the child does.
FORKED = """
import gc, multiprocessing, os, sys, declsift
directory, action = sys.argv[1:]
inherited = declsift.describe_paths([directory], 2)
next(inherited)  # the workers are busy when the process forks


def use_inherited():
    try:
        list(inherited)
    except RuntimeError as error:
        print("RuntimeError:", error, flush=True)
    own = sum(1 for _ in declsift.json_lines([directory], 2))
    print("own run:", own, flush=True)


def in_child():
    if action == "iterate":
        use_inherited()
    elif action == "collect":
        global inherited
        del inherited
        gc.collect()
    elif action == "close":
        inherited.close()
        print("closed:", list(inherited), flush=True)
    elif action == "exit":
        sys.exit(0)  # the interpreter's finalisation drops the run


if action == "multiprocessing":
    child = multiprocessing.get_context("fork").Process(target=use_inherited)
    child.start()
    child.join()
    status = child.exitcode
else:
    pid = os.fork()
    if pid == 0:
        try:
            in_child()
        finally:
            sys.stdout.flush()
        sys.exit(0)
    status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
print("child:", status)
print("parent:", 1 + sum(1 for path, outcome in inherited if isinstance(outcome, list)))
"""


@pytest.fixture(scope="module")
def directory(tmp_path_factory):
    root = tmp_path_factory.mktemp("fork")
    for index in range(FILES):
        (root / f"f{index:03d}.go").write_bytes(b"package p\n" + b"\n// F.\nfunc F() {}\n" * 200)
    return root


USED = ["RuntimeError: this run was started by the process that forked this one, and its threads "
        "are not here: start a new run in this process", f"own run: {FILES}"]
CHILD_OUTPUT = {
    "iterate": USED,
    "collect": [],
    "close": ["closed: []"],
    "exit": [],
    "multiprocessing": USED,
}


@pytest.mark.parametrize("action", CHILD_OUTPUT)
def test_a_run_inherited_across_fork(action, directory):
    # In a session of its own, so that a child that hangs goes with it.
    process = subprocess.Popen([sys.executable, "-c", FORKED, str(directory), action],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        output, errors = process.communicate(timeout=60)
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:  # all of it has ended
            pass
        process.wait()
    assert process.returncode == 0, errors[-2000:]
    assert output.splitlines() == CHILD_OUTPUT[action] + ["child: 0", f"parent: {FILES}"], errors

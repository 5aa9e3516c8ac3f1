"""The parse runs without the GIL: deep input on a Python thread's ordinary
stack, many threads describing at once, and an exit while daemon threads
are inside the library."""

import os
import random
import subprocess
import sys
import threading

import pytest

import declsift
from conftest import golden_fixtures


def run_on_thread(call):
    """call() on a new Python thread, with the thread's default stack."""
    outcome = {}

    def target():
        try:
            outcome["value"] = call()
        except BaseException as error:  # handed back to the test
            outcome["error"] = error

    thread = threading.Thread(target=target)
    thread.start()
    thread.join()
    return outcome


DEEP_SOURCES = {
    # Past the parser's nesting limit: a parse error, as the program reports.
    "million parentheses": b"package p\n\n// V.\nvar V = " + b"(" * 1_000_000 + b"1" + b")" * 1_000_000,
    "million unclosed blocks": b"package p\nfunc f() {" + b"{" * 1_000_000,
    "million function literals": b"package p\nvar f = " + b"func(){" * 1_000_000,
    # Just inside it: records, from a stack far deeper than the thread's own.
    "deepest accepted parentheses": b"package p\n\n// V.\nvar V = " + b"(" * 99_990 + b"1" + b")" * 99_990,
}


@pytest.mark.parametrize("name", DEEP_SOURCES)
def test_deep_nesting_on_a_python_thread(name, cli, tmp_path):
    source = DEEP_SOURCES[name]
    path = tmp_path / "deep.go"
    path.write_bytes(source)
    output, status = cli(str(path))
    outcome = run_on_thread(lambda: declsift.describe_json(source, str(path)))
    if status == 0:
        assert outcome == {"value": output.decode()[:-1]}
        assert run_on_thread(lambda: declsift.describe(source, str(path)))["value"][0]["name"] == "V"
    else:
        assert isinstance(outcome.get("error"), declsift.ParseError)
        assert "ERR: " + str(outcome["error"]) + "\n" == output.decode()


def outcome_of(path, source):
    try:
        return declsift.describe_json(source, path), declsift.describe(source, path)
    except declsift.ParseError as error:
        return str(error), None


def test_many_threads_at_once_give_what_one_thread_gives():
    inputs = [(path.name, path.read_bytes()) for path in golden_fixtures()]
    expected = {path: outcome_of(path, source) for path, source in inputs}
    threads = 16
    start = threading.Barrier(threads)
    results = [None] * threads

    def work(index):
        mine = inputs * 3
        random.Random(index).shuffle(mine)
        start.wait()
        results[index] = [(path, outcome_of(path, source)) for path, source in mine]

    workers = [threading.Thread(target=work, args=(index,)) for index in range(threads)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    for result in results:
        assert len(result) == 3 * len(inputs)
        for path, outcome in result:
            assert outcome == expected[path], path


# Run in a process of its own, which exits while daemon threads are inside
# each entry point: argv[1] is a directory of Go files, argv[2] a FIFO that
# no writer opens.
EXIT_WHILE_BUSY = """
import os, sys, threading, time, declsift
directory, fifo = sys.argv[1:]
files = [os.path.join(directory, name) for name in sorted(os.listdir(directory))]
source = open(files[0], "rb").read()

def for_ever(call):
    def loop():
        while True:
            call()
    threading.Thread(target=loop, daemon=True).start()

def iterate(start):
    def call():
        for _ in start():
            pass
    return call

for_ever(lambda: declsift.describe(source, "big.go"))
for_ever(lambda: declsift.describe_json(source, "big.go", form="rich"))
for_ever(lambda: declsift.describe_file(files[0]))
for_ever(lambda: declsift.describe_file(fifo))
for_ever(iterate(lambda: declsift.walk([directory] * 50)))
for_ever(iterate(lambda: declsift.describe_paths([directory] * 50, 2)))
for_ever(iterate(lambda: declsift.json_lines([directory] * 50, 2, form="rich")))
for_ever(lambda: declsift.describe_paths([directory], 2).close())
time.sleep(0.3)
"""


def test_an_exit_while_daemon_threads_are_inside_the_library_is_clean(tmp_path):
    """A daemon thread that would take the GIL back after the interpreter
    began to shut down is not ended inside the library's C++ frames, which
    would abort the process; the exit is as clean as with pure Python."""
    directory = tmp_path / "go"
    directory.mkdir()
    functions = (f"// F{i} works.\nfunc F{i}(a, b int) int {{ return a + b }}\n" for i in range(20000))
    (directory / "a.go").write_text("package p\n\n" + "".join(functions))
    for index in range(40):
        (directory / f"s{index}.go").write_text("package p\n\nvar V = 1\n")
    fifo = tmp_path / "f.go"
    os.mkfifo(fifo)
    for _ in range(12):
        done = subprocess.run([sys.executable, "-c", EXIT_WHILE_BUSY, str(directory), str(fifo)],
                              capture_output=True, timeout=120, check=False)
        assert (done.returncode, done.stderr) == (0, b"")

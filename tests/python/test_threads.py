"""The parse runs without the GIL: deep input on a Python thread's ordinary
stack, and many threads describing at once."""

import random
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

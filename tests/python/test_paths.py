"""walk, describe_paths and json_lines: the batch layer's walk and ordered
run, compared with declsift-batch over the same paths."""

import base64
import errno
import json
import os
import subprocess
import threading

import pytest

import declsift
from conftest import GOLDEN


@pytest.fixture(scope="module")
def tree(tmp_path_factory):
    """Golden fixtures (good and failing), and what the walk must get right:
    skipped names, a name that is not UTF-8, a directory named x.go."""
    root = tmp_path_factory.mktemp("tree")
    for fixture in sorted(GOLDEN.glob("decls/*.go")) + sorted(GOLDEN.glob("parse/*.go")):
        target = root / fixture.parent.name / fixture.name
        target.parent.mkdir(exist_ok=True)
        target.write_bytes(fixture.read_bytes())
    (root / os.fsdecode(b"bytes-\xff.go")).write_bytes(b"package p\n\n// F.\nfunc F() {}\n")
    (root / "x.go").mkdir()
    (root / "x.go" / "inner.go").write_bytes(b"package p\nvar V = 1\n")
    for skipped in ("_hidden.go", ".dot.go", "testdata/t.go", "vendor/v.go"):
        (root / skipped).parent.mkdir(exist_ok=True)
        (root / skipped).write_bytes(b"package p\n")
    return [str(root), str(root / "missing.go")]


def batch_output(program, paths, *options):
    done = subprocess.run([str(program), "--quiet", *options, *paths], capture_output=True, check=False)
    assert done.stderr == b""
    return done.stdout.splitlines()


def line_path(line):
    """The path of a declsift-batch line, recovered exactly, as os.fsdecode gives it."""
    if "path_bytes" in line:
        return os.fsdecode(base64.b64decode(line["path_bytes"]))
    return line["path"]


@pytest.mark.parametrize("options", [(), ("--all",)], ids=["default", "all"])
def test_walk_gives_declsift_batch_files_in_its_order(tree, batch_program, options):
    expected = [line_path(json.loads(line)) for line in batch_output(batch_program, tree, *options)]
    walked = list(declsift.walk(tree, all=bool(options)))
    assert [path for path, _ in walked] == expected
    # The named path that does not exist is an error, as its line is.
    assert [type(error) for _, error in walked] == [
        FileNotFoundError if path == tree[1] else type(None) for path in expected]
    assert walked[-1][1].filename == tree[1]


@pytest.mark.parametrize("jobs", [1, 4, None])
def test_json_lines_are_declsift_batch_lines(tree, batch_program, jobs):
    expected = batch_output(batch_program, tree)
    got = list(declsift.json_lines(tree, jobs))
    assert [line.encode() for _, line in got] == expected
    assert [status for status, _ in got] == [json.loads(line)["status"] for line in expected]


@pytest.mark.parametrize("jobs", [1, 3])
def test_describe_paths_gives_what_describe_file_gives(tree, batch_program, jobs):
    lines = [json.loads(line) for line in batch_output(batch_program, tree)]
    outcomes = list(declsift.describe_paths(tree, jobs))
    assert [path for path, _ in outcomes] == [line_path(line) for line in lines]
    for (path, outcome), line in zip(outcomes, lines):
        if line["status"] == 0:
            assert [list(record.items()) for record in outcome] == [
                list(record.items()) for record in line["records"]]
            continue
        with pytest.raises(Exception) as raised:
            declsift.describe_file(path)
        error = raised.value
        assert type(outcome) is type(error)
        assert (outcome.args, outcome.filename) == (error.args, error.filename)
        if isinstance(error, declsift.ParseError):
            assert str(outcome) == line["error"]
            assert (outcome.line, outcome.column, outcome.msg, outcome.more) == (
                error.line, error.column, error.msg, error.more)
        else:
            assert isinstance(error, FileNotFoundError) and line["status"] == 2


def test_stopping_a_run_midway(tmp_path):
    for index in range(300):
        (tmp_path / f"f{index:03d}.go").write_bytes(b"package p\n\n// F.\nfunc F() {}\n")
    run = declsift.describe_paths([tmp_path], 2)
    assert next(run)[0] == str(tmp_path / "f000.go")
    run.close()
    assert list(run) == []
    # Dropped on another thread while the workers are busy.
    thread = threading.Thread(target=lambda: next(declsift.json_lines([tmp_path, tmp_path], 4)))
    thread.start()
    thread.join()


def test_threads_sharing_one_run_take_each_file_once(tmp_path):
    for index in range(400):
        (tmp_path / f"f{index:03d}.go").write_bytes(b"package p\n\n// F.\nfunc F() {}\n")
    run = declsift.describe_paths([tmp_path], 4)
    taken = [[] for _ in range(6)]

    def take(mine):
        for path, _ in run:
            mine.append(path)

    threads = [threading.Thread(target=take, args=(mine,)) for mine in taken]
    for thread in threads:
        thread.start()
    run.close()  # waits for whichever thread holds the run, then ends it for all
    for thread in threads:
        thread.join()
    everything = sorted(path for mine in taken for path in mine)
    assert len(everything) == len(set(everything))
    assert set(everything) <= {str(tmp_path / f"f{index:03d}.go") for index in range(400)}
    shared = declsift.walk([tmp_path])
    walked = [[] for _ in range(6)]
    threads = [threading.Thread(target=lambda mine=mine: mine.extend(path for path, _ in shared))
               for mine in walked]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(path for mine in walked for path in mine) == [
        str(tmp_path / f"f{index:03d}.go") for index in range(400)]


@pytest.mark.parametrize("call", [lambda: declsift.walk("a.go"), lambda: declsift.describe_paths(b"a.go"),
                                  lambda: declsift.json_lines(["a.go"], 0)])
def test_bad_arguments_are_refused(call):
    with pytest.raises((TypeError, ValueError)):
        call()


class Index:
    """An integer type of another library (such as numpy's), by __index__."""

    def __index__(self):
        return 2


@pytest.mark.parametrize("jobs, error", [
    ("3", TypeError), (2.5, TypeError), (True, TypeError), ([4], TypeError),
    (0, ValueError), (-1, ValueError), (1025, ValueError),
    # Numbers that a cast to a C integer would wrap.
    (2**32 + 3, ValueError), (2**40, ValueError), (2**64, ValueError), (-2**70, ValueError),
], ids=repr)
@pytest.mark.parametrize("run", [declsift.describe_paths, declsift.json_lines], ids=lambda run: run.__name__)
def test_jobs_is_an_int_from_1_to_1024(run, jobs, error, tmp_path):
    with pytest.raises(error, match="^jobs must be"):
        run([tmp_path], jobs)


@pytest.mark.parametrize("jobs", [1, 1024, Index()], ids=repr)
def test_jobs_within_the_range_run(jobs, tmp_path):
    (tmp_path / "a.go").write_bytes(b"package p\n")
    assert list(declsift.json_lines([tmp_path], jobs)) == [
        (0, '{"path":"%s","status":0,"records":[]}' % (tmp_path / "a.go"))]


@pytest.mark.parametrize("path", ["a.go\0junk", b"a.go\0junk"], ids=repr)
@pytest.mark.parametrize("call", [
    declsift.describe_file,
    lambda path: declsift.describe_paths([path]),
    lambda path: declsift.json_lines(["ok.go", path]),
    lambda path: declsift.walk([path]),
], ids=["describe_file", "describe_paths", "json_lines", "walk"])
def test_a_nul_byte_in_a_path_is_refused_as_open_refuses_it(call, path, tmp_path, monkeypatch):
    # Cut at the NUL, the name is a file that must not be read in its place.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.go").write_bytes(b"package p\n")
    with pytest.raises(ValueError) as expected:
        open(path, "rb")
    with pytest.raises(ValueError) as raised:
        call(path)
    assert str(raised.value) == str(expected.value) == "embedded null byte"


def test_a_file_swapped_for_a_fifo_does_not_hold_the_run(tmp_path):
    for index in range(3000):
        (tmp_path / f"f{index:04d}.go").write_bytes(b"package p\n")
    swapped = tmp_path / "z.go"
    swapped.write_bytes(b"package p\n")
    # The one worker runs ahead of the caller only within its window (1,024
    # files a job), far from z.go, which the walk has found already.
    run = declsift.describe_paths([tmp_path], 1)
    next(run)
    swapped.unlink()
    os.mkfifo(swapped)
    # Should the worker wait in open() for a writer, one comes, so that the
    # test ends.
    release = threading.Timer(30, lambda: os.close(os.open(swapped, os.O_WRONLY | os.O_NONBLOCK)))
    release.start()
    path, error = list(run)[-1]
    release.cancel()
    assert path == str(swapped)
    assert isinstance(error, OSError) and error.errno == errno.EINVAL


def test_walked_paths_are_read_as_declsift_batch_reads_the_files_of_its_walk(tmp_path, batch_program):
    good = tmp_path / "a.go"
    good.write_bytes(b"package p\n\nfunc F() {}\n")
    fifo = tmp_path / "fifo.go"
    os.mkfifo(fifo)
    folder = tmp_path / "d.go"
    (folder / "inner.go").parent.mkdir()
    (folder / "inner.go").write_bytes(b"package p\n")
    device = tmp_path / "zero.go"
    device.symlink_to("/dev/zero")
    missing = tmp_path / "missing.go"
    failures = {fifo: (errno.EINVAL, "open {}: invalid argument"),
                folder: (errno.EISDIR, "read {}: is a directory"),
                device: (errno.EINVAL, "open {}: invalid argument"),
                missing: (errno.ENOENT, "open {}: no such file or directory")}
    paths = [str(path) for path in (good, fifo, folder, device, missing)]
    expected = batch_output(batch_program, [str(good)]) + [
        json.dumps({"path": str(path), "status": 2, "error": text.format(path)},
                   separators=(",", ":")).encode() for path, (_, text) in failures.items()]
    # Should a read wait for the FIFO's writer, one comes, and the test fails.
    release = threading.Timer(30, lambda: os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)))
    release.start()
    try:
        lines = [line.encode() for _, line in declsift.json_lines(paths, 2, walked=True)]
        outcomes = list(declsift.describe_paths(paths, 2, walked=True))
    finally:
        release.cancel()
    assert lines == expected
    assert [path for path, _ in outcomes] == paths
    assert outcomes[0][1] == declsift.describe_file(good)
    assert [outcome.errno for _, outcome in outcomes[1:]] == [number for number, _ in failures.values()]

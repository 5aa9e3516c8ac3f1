"""examples/dask/describe_tree.py on a real cluster: a scheduler and two
worker processes over TCP on 127.0.0.1, as a LocalCluster and started by
hand as the README says. Its shards, sorted and joined, equal
declsift-batch's output, also for relative paths and when a worker is
killed during the run; a run that cannot go on ends in one line."""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
from contextlib import contextmanager
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")
cloudpickle = pytest.importorskip("cloudpickle")

from conftest import ROOT  # noqa: E402

EXAMPLE = ROOT / "examples" / "dask" / "describe_tree.py"
# A few hundred files of the Go library, and a few of our own that fail.
GO_TREES = [Path("/usr/share/go-1.19/src/go"), Path("/usr/share/go-1.19/src/encoding")]
DEBIAN_PYTHON = "/usr/bin/python3"


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    if not all(tree.is_dir() for tree in GO_TREES):
        pytest.skip(f"no Go library at {GO_TREES[0].parent} (Debian's golang-1.19-src)")
    odd = tmp_path_factory.mktemp("odd")
    (odd / "bad.go").write_bytes(b"package p\nvar = 1\n")
    (odd / "empty.go").write_bytes(b"")
    (odd / os.fsdecode(b"name-\xff.go")).write_bytes(b"package p\n\n// F.\nfunc F() {}\n")
    (odd / "x.go").mkdir()
    return [*map(str, GO_TREES), str(odd), str(odd / "missing.go")]


def batch_lines(program, paths):
    done = subprocess.run([str(program), "--quiet", "-j", "2", *paths], capture_output=True, check=False)
    return sorted(done.stdout.splitlines()), done.returncode


def shard_lines(out):
    lines = []
    for shard in sorted(out.glob("part-*.jsonl")):
        lines.extend(shard.read_bytes().splitlines())
    assert not list(out.glob(".part-*")), "a temporary shard was left behind"
    return sorted(lines)


def run_example(*arguments, cwd=None):
    return subprocess.run([sys.executable, str(EXAMPLE), *arguments], capture_output=True, text=True,
                          check=False, timeout=300, cwd=cwd)


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  protocol="tcp", dashboard_address=":0") as local:
        assert local.scheduler_address.startswith("tcp://127.0.0.1:")
        yield local


def test_shards_equal_declsift_batch_output(batch_program, corpus, cluster, tmp_path):
    expected, expected_status = batch_lines(batch_program, corpus)
    assert len(expected) > 250
    done = run_example("--scheduler", cluster.scheduler_address, "--out", str(tmp_path / "out"),
                       "--partition-files", "40", *corpus)
    assert done.returncode == expected_status, done.stderr
    assert shard_lines(tmp_path / "out") == expected


def test_files_from_a_list_on_a_local_cluster(batch_program, corpus, tmp_path):
    # Every .go file, testdata included, named one by one, and a directory.
    named = sorted(path for path in GO_TREES[0].rglob("*.go") if path.is_file())[:300]
    entries = [os.fsencode(path) for path in named] + [b"", os.fsencode(corpus[1])]
    (tmp_path / "files").write_bytes(b"\0".join(entries) + b"\0")
    expected = subprocess.run([str(batch_program), "--quiet", "--files-from", str(tmp_path / "files"), "-0"],
                              capture_output=True, check=False)
    done = run_example("--local", "2", "--out", str(tmp_path / "out"), "--files-from",
                       str(tmp_path / "files"), "-0")
    assert done.returncode == expected.returncode, done.stderr
    assert shard_lines(tmp_path / "out") == sorted(expected.stdout.splitlines())


class SlowTasks(distributed.WorkerPlugin):
    """Holds each task back a little as it starts, so that the run lasts
    long enough to lose a worker in the middle of it."""

    def transition(self, key, start, finish, **kwargs):
        if finish == "executing":
            time.sleep(0.05)


def test_a_killed_worker_loses_and_doubles_no_line(batch_program, corpus, tmp_path):
    expected, expected_status = batch_lines(batch_program, corpus)
    # The workers cannot import this module: the plugin travels by value.
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  protocol="tcp", dashboard_address=":0") as local, \
            distributed.Client(local) as client:
        client.register_worker_plugin(SlowTasks())
        pids = client.run(os.getpid)
        out = tmp_path / "out"
        example = subprocess.Popen([sys.executable, str(EXAMPLE), "--scheduler", local.scheduler_address,
                                    "--out", str(out), "--partition-files", "10", *corpus],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Once the first shard is written, the run is under way.
        while not list(out.glob("part-*.jsonl")) and example.poll() is None:
            time.sleep(0.01)
        assert example.poll() is None, "the run ended before a worker could be killed"
        victim = sorted(pids)[0]
        os.kill(pids[victim], signal.SIGKILL)
        _, errors = example.communicate(timeout=300)
        assert example.returncode == expected_status, errors
        # The nanny started a new worker in place of the dead one.
        assert pids[victim] not in client.run(os.getpid).values()
    assert shard_lines(out) == expected


class SwapsFilesAsTheFirstTaskStarts(distributed.WorkerPlugin):
    """Once the client has walked the tree and its tasks are under way,
    swaps one of its files for a FIFO that no writer opens and another for
    a directory."""

    def __init__(self, fifo, folder):
        self.fifo = fifo
        self.folder = folder

    def transition(self, key, start, finish, **kwargs):
        if finish == "executing" and not os.path.isdir(self.folder):
            os.unlink(self.fifo)
            os.mkfifo(self.fifo)
            os.unlink(self.folder)
            os.mkdir(self.folder)
            Path(self.folder, "inner.go").write_bytes(b"package p\n")


def test_files_swapped_after_the_walk_get_the_lines_of_declsift_batch(batch_program, tmp_path):
    tree = tmp_path / "tree"
    for name in ("a.go", "b.go", "sub/c.go", "z.go"):
        (tree / name).parent.mkdir(parents=True, exist_ok=True)
        (tree / name).write_bytes(b"package p\n\nfunc F() {}\n")
    fifo, folder = tree / "b.go", tree / "sub" / "c.go"
    unchanged, _ = batch_lines(batch_program, [str(tree / "a.go"), str(tree / "z.go")])
    expected = sorted(unchanged + [
        b'{"path":"%s","status":2,"error":"open %s: invalid argument"}' % (bytes(fifo), bytes(fifo)),
        b'{"path":"%s","status":2,"error":"read %s: is a directory"}' % (bytes(folder), bytes(folder))])
    # The workers cannot import this module: the plugin travels by value.
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  protocol="tcp", dashboard_address=":0") as local, \
            distributed.Client(local) as client:
        client.register_worker_plugin(SwapsFilesAsTheFirstTaskStarts(str(fifo), str(folder)))
        out = tmp_path / "out"
        example = subprocess.Popen([sys.executable, str(EXAMPLE), "--scheduler", local.scheduler_address,
                                    "--out", str(out), "--partition-files", "2", str(tree)],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            _, errors = example.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            # A task waits for the FIFO's writer: one comes, so that the run ends.
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            example.kill()
            example.communicate()
            pytest.fail("a task waited for the writer of a FIFO that took a walked file's place")
    assert example.returncode == 2, errors
    assert shard_lines(out) == expected


def started(command, cwd):
    """A process of the cluster, its output in a log beside it."""
    with open(cwd / "log", "wb") as log:
        return subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT)


def wait_for(value, what, seconds=60):
    """What `value()` returns once it is not None."""
    deadline = time.monotonic() + seconds
    while (result := value()) is None:
        assert time.monotonic() < deadline, f"{what} within {seconds} s"
        time.sleep(0.1)
    return result


def address_in(scheduler_file):
    """The address in the file that the scheduler writes, once it is whole."""
    try:
        return json.loads(scheduler_file.read_text())["address"]
    except (FileNotFoundError, ValueError, KeyError):
        return None


@contextmanager
def cluster_started_by_hand(tmp_path_factory, worker_python, workers):
    """A scheduler and workers started as the README says: `dask scheduler`,
    and each worker by `python -m distributed.cli.dask_worker` in a working
    directory of its own; everything on 127.0.0.1 only. Yields the
    scheduler's address once the workers have joined."""
    dask = shutil.which("dask")
    if dask is None:
        pytest.skip("no dask command (Debian's python3-distributed)")
    local = ["--host", "127.0.0.1", "--dashboard-address", "127.0.0.1:0"]
    scheduler_dir = tmp_path_factory.mktemp("scheduler")
    scheduler_file = scheduler_dir / "scheduler.json"
    processes = [started([dask, "scheduler", "--port", "0", "--scheduler-file", str(scheduler_file), *local],
                         scheduler_dir)]
    try:
        address = wait_for(lambda: address_in(scheduler_file), "the scheduler writes its address")
        for _ in range(workers):
            processes.append(started([worker_python, "-m", "distributed.cli.dask_worker", address,
                                      "--nthreads", "1", *local], tmp_path_factory.mktemp("worker")))
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(workers, timeout=60)
        yield address
    finally:
        for process in processes:
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture(scope="module")
def hand_started_cluster(tmp_path_factory):
    """Two workers from the package's venv."""
    with cluster_started_by_hand(tmp_path_factory, sys.executable, 2) as address:
        yield address


@pytest.fixture(scope="module")
def worker_without_the_package(tmp_path_factory):
    """A worker run by Debian's interpreter, which lacks the package."""
    if subprocess.run([DEBIAN_PYTHON, "-c", "import declsift"], capture_output=True, check=False).returncode == 0:
        pytest.skip(f"{DEBIAN_PYTHON} has the declsift package")
    with cluster_started_by_hand(tmp_path_factory, DEBIAN_PYTHON, 1) as address:
        yield address


@pytest.fixture(scope="module")
def relative_tree(corpus, tmp_path_factory):
    """A client's working directory where the corpus is named by relative
    paths, with a file whose relative line directive names a file beside it
    in its parse error."""
    client_dir = tmp_path_factory.mktemp("client")
    (client_dir / "go").symlink_to(GO_TREES[0])
    shutil.copytree(corpus[2], client_dir / "odd", symlinks=True)
    (client_dir / "odd" / "moved.go").write_bytes(b"package p\n//line elsewhere.go:10\nvar = 1\n")
    (client_dir / "list").write_bytes(b"odd/moved.go\nodd/missing.go\ngo/ast\nodd\n")
    return client_dir


@pytest.mark.parametrize("arguments", [["go", "odd", "odd/missing.go"], ["--files-from", "list"]],
                         ids=["paths", "files-from"])
def test_relative_paths_on_a_hand_started_cluster(batch_program, hand_started_cluster, relative_tree,
                                                  tmp_path, arguments):
    expected = subprocess.run([str(batch_program), "--quiet", *arguments], cwd=relative_tree,
                              capture_output=True, check=False)
    assert b'"path":"odd/moved.go"' in expected.stdout and b"odd/elsewhere.go:10:" in expected.stdout
    done = run_example("--scheduler", hand_started_cluster, "--out", str(tmp_path / "out"),
                       "--partition-files", "20", *arguments, cwd=relative_tree)
    assert done.returncode == expected.returncode, done.stderr
    assert shard_lines(tmp_path / "out") == sorted(expected.stdout.splitlines())


@pytest.fixture(scope="module")
def scheduler_without_workers():
    with distributed.LocalCluster(n_workers=0, host="127.0.0.1", protocol="tcp",
                                  dashboard_address="127.0.0.1:0") as empty:
        yield empty.scheduler_address


@pytest.fixture(scope="module")
def refused_address():
    """A port on 127.0.0.1 that is bound but not listening: every
    connection to it is refused."""
    with socket.socket() as bound:
        bound.bind(("127.0.0.1", 0))
        yield f"tcp://127.0.0.1:{bound.getsockname()[1]}"


@pytest.fixture(scope="module")
def cluster_address(cluster):
    return cluster.scheduler_address


@pytest.fixture
def a_file(tmp_path):
    (tmp_path / "file").write_bytes(b"")
    return str(tmp_path / "file")


# The runs that cannot go on: the arguments (a name in braces stands for
# that fixture's value; they come after the test's own --out, so that one
# of theirs wins), the status, and the one line on standard error (for a
# usage error, the line after argparse's usage).
CANNOT_GO_ON = {
    "no-local-worker": (["--local", "0"], 2, r"describe_tree\.py: error: --local must be at least 1"),
    "no-worker-joins": (["--scheduler", "{scheduler_without_workers}", "--timeout", "2"], 1,
                        r"describe_tree\.py: no worker joined the scheduler at tcp://127\.0\.0\.1:\d+ within 2 s"),
    "unreachable-scheduler": (["--scheduler", "{refused_address}", "--timeout", "2"], 1,
                              r"describe_tree\.py: cannot reach the scheduler at tcp://127\.0\.0\.1:\d+: "
                              r"Timed out trying to connect to tcp://127\.0\.0\.1:\d+ after 2 s"),
    "bad-address": (["--scheduler", "nowhere://x", "--timeout", "2"], 1,
                    r"describe_tree\.py: cannot reach the scheduler at nowhere://x: unknown address scheme .*"),
    "worker-without-the-package": (["--scheduler", "{worker_without_the_package}"], 1,
                                   r"describe_tree\.py: a task failed: RuntimeError: "
                                   r"ModuleNotFoundError: No module named 'declsift'"),
    "out-is-a-file": (["--scheduler", "{cluster_address}", "--out", "{a_file}"], 1,
                      r"describe_tree\.py: cannot put the shards in (.*/file): \[Errno 17\] File exists: '\1'"),
}


@pytest.mark.parametrize("case", CANNOT_GO_ON)
def test_a_run_that_cannot_go_on_ends_in_one_line(request, tmp_path, case):
    arguments, status, line = CANNOT_GO_ON[case]
    arguments = [re.sub(r"\{(\w+)\}", lambda name: request.getfixturevalue(name[1]), argument)
                 for argument in arguments]
    done = subprocess.run([sys.executable, str(EXAMPLE), "--out", str(tmp_path / "out"), *arguments,
                           str(GO_TREES[0])], capture_output=True, text=True, check=False, timeout=60)
    assert done.returncode == status, done.stderr
    # argparse's usage ("usage: " and indented lines) comes before its error.
    lines = [text for text in done.stderr.splitlines() if not text.startswith(("usage: ", " "))]
    assert len(lines) == 1 and re.fullmatch(line, lines[0]), done.stderr


# --files-from lists that declsift-batch refuses: the name, the list (None
# for none) and the example's one line, where a group is declsift-batch's
# own words after its name. The scheduler's address reaches nothing, so
# that the line shows the list to be refused before any connection.
REFUSED_LISTS = {
    "nul-in-lines": ("list", b"a.go\0b.go\n",
                     r"describe_tree\.py: (list holds a NUL byte: a NUL-separated list needs -0)"),
    "nul-on-standard-input": ("-", b"a.go\0b.go\n",
                              r"describe_tree\.py: (standard input holds a NUL byte: a NUL-separated list needs -0)"),
    "missing": ("list", None,
                r"describe_tree\.py: cannot read list: \[Errno 2\] No such file or directory: 'list'"),
}


@pytest.mark.parametrize("case", REFUSED_LISTS)
def test_a_list_that_declsift_batch_refuses_ends_the_run_at_once(batch_program, tmp_path, case):
    name, listing, line = REFUSED_LISTS[case]
    for file in ("a.go", "b.go"):
        (tmp_path / file).write_text("package p\n")
    if listing is not None and name != "-":
        (tmp_path / name).write_bytes(listing)
    given = listing if name == "-" else b""
    expected = subprocess.run([str(batch_program), "--quiet", "--files-from", name], cwd=tmp_path, input=given,
                              capture_output=True, check=False)
    done = subprocess.run([sys.executable, str(EXAMPLE), "--scheduler", "tcp://127.0.0.1:1", "--timeout", "2",
                           "--out", "out", "--files-from", name], cwd=tmp_path, input=given,
                          capture_output=True, check=False, timeout=60)
    assert done.returncode == expected.returncode, done.stderr
    lines = done.stderr.decode().splitlines()
    assert len(lines) == 1 and re.fullmatch(line, lines[0]), done.stderr
    if "(" in line:
        assert expected.stderr.decode() == f"declsift-batch: {re.fullmatch(line, lines[0])[1]}\n"
    assert expected.stdout == b"" and not (tmp_path / "out").exists()


def test_rich_shards_equal_declsift_batch_form_rich(batch_program, corpus, cluster, tmp_path):
    expected = subprocess.run([str(batch_program), "--quiet", "-j", "2", "--form", "rich", *corpus],
                              capture_output=True, check=False)
    done = run_example("--scheduler", cluster.scheduler_address, "--out", str(tmp_path / "out"),
                       "--partition-files", "40", "--form", "rich", *corpus)
    assert done.returncode == expected.returncode, done.stderr
    lines = shard_lines(tmp_path / "out")
    assert lines == sorted(expected.stdout.splitlines())
    assert b'"file":{"package":"' in lines[0] + lines[-1]

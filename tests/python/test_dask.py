"""examples/dask/describe_tree.py on a real cluster: a scheduler and two
worker processes over TCP on 127.0.0.1. Its shards, sorted and joined,
equal declsift-batch's output, also when a worker is killed during the
run."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")
cloudpickle = pytest.importorskip("cloudpickle")

from conftest import ROOT  # noqa: E402

EXAMPLE = ROOT / "examples" / "dask" / "describe_tree.py"
# A few hundred files of the Go library, and a few of our own that fail.
GO_TREES = [Path("/usr/share/go-1.19/src/go"), Path("/usr/share/go-1.19/src/encoding")]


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


def run_example(*arguments):
    return subprocess.run([sys.executable, str(EXAMPLE), *arguments], capture_output=True, text=True,
                          check=False, timeout=300)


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


def test_rich_shards_equal_declsift_batch_form_rich(batch_program, corpus, cluster, tmp_path):
    expected = subprocess.run([str(batch_program), "--quiet", "-j", "2", "--form", "rich", *corpus],
                              capture_output=True, check=False)
    done = run_example("--scheduler", cluster.scheduler_address, "--out", str(tmp_path / "out"),
                       "--partition-files", "40", "--form", "rich", *corpus)
    assert done.returncode == expected.returncode, done.stderr
    lines = shard_lines(tmp_path / "out")
    assert lines == sorted(expected.stdout.splitlines())
    assert b'"file":{"package":"' in lines[0] + lines[-1]

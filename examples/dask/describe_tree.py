#!/usr/bin/python3
"""describe_tree.py: describes a tree of Go files on a Dask cluster.

    python3 examples/dask/describe_tree.py (--scheduler ADDRESS | --local N)
        --out DIR [--files-from FILE [-0]] [--all] [-L] [--partition-files N]
        [--timeout SECONDS] [--form basic|rich] [PATH...]

The client lists the files by declsift-batch's walk (or takes the list that
--files-from gives), cuts the list into partitions and submits one task per
partition. Each task describes its files with the declsift package and
writes DIR/part-NNNNN.jsonl: declsift-batch's lines for those files, in list
order. Sorted and joined, the shards equal the output of declsift-batch run
with the same paths in the client's working directory: a task describes its
files in a process started in that directory, so relative paths name the
client's files wherever the worker runs, and the lines name them as given.
A file that the client's walk found is read as declsift-batch reads a walked
file: one swapped since for a FIFO, a device or a directory gets its line
with status 2, and no task waits for a writer or walks the directory.

A file that cannot be read or parsed is a line, never a failed task. A
--files-from list that cannot be read ends the run with one line and status
2, and a list of lines that holds a NUL byte (a NUL-separated list read
without -0) with declsift-batch's words and status 1, before any task. A task
writes its shard under a temporary name and renames it into place, so a
task that Dask runs again, because its worker died, replaces the shard
whole: no line is lost or doubled. The exit status is declsift-batch's: 0
when every file was described, 2 when one could not be read, otherwise 3
when one did not parse (5 above both when memory ran out). When the run
cannot go on (the scheduler cannot be reached, or no worker joins it,
within --timeout; DIR cannot be made or cleared; a task fails on a worker),
it ends with one line on standard error and status 1.

The workers need the declsift package (the same wheel as the client) and
DIR must be a directory that they can all write, such as a shared file
system, as must the client's working directory when a PATH is relative;
with --local all of this holds by itself. Shards that an earlier run left in
DIR are removed first.
"""

import argparse
import json
import os
import subprocess
import sys
import uuid
from contextlib import ExitStack
from pathlib import Path

import declsift

# A run exits with the first of these statuses that any file had, as
# declsift-batch does: out of memory, then a read failure, then a parse
# failure.
STATUS_PRECEDENCE = (5, 2, 3)

# The exit status of a run that cannot go on: no scheduler, no worker, a
# failed task.
RUN_FAILURE = 1

# declsift-batch's exit statuses for a --files-from list that it cannot
# take: one that cannot be read, a list of lines that holds a NUL byte.
LIST_UNREADABLE = 2
LIST_MISUSED = 1

# Run by each task, in the client's working directory: prints declsift-batch's
# line for each entry read from standard input, after its status and a space.
# An entry is "W" for a file that the client's walk found or "N" for a path
# to name, the path and a NUL byte. argv[1] holds json_lines' keyword
# arguments.
LINES_IN_DIRECTORY = """
import itertools, json, os, sys
import declsift
entries = sys.stdin.buffer.read().split(b"\\0")[:-1]
out = sys.stdout.buffer
for walked, run in itertools.groupby(entries, key=lambda entry: entry[:1] == b"W"):
    paths = [os.fsdecode(entry[1:]) for entry in run]
    for status, line in declsift.json_lines(paths, jobs=1, walked=walked, **json.loads(sys.argv[1])):
        out.write(b"%d %s\\n" % (status, line.encode("utf-8")))
"""


class RunFailure(Exception):
    """Stops the run with one line on standard error and `status`."""

    def __init__(self, message, status=RUN_FAILURE):
        super().__init__(message)
        self.status = status


def arguments(argv):
    parser = argparse.ArgumentParser(
        description="Describes a tree of Go files on a Dask cluster, one JSON Lines shard per task.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://host:8786")
    where.add_argument("--local", metavar="N", type=int, help="start a local cluster of N worker processes")
    parser.add_argument("--out", metavar="DIR", type=Path, required=True, help="where the shards go")
    parser.add_argument("--files-from", metavar="FILE",
                        help="take the files to describe from FILE, one per line ('-': standard input)")
    parser.add_argument("-0", "--null", action="store_true", help="--files-from entries end with NUL")
    parser.add_argument("--all", action="store_true", help="walk every .go file, as declsift-batch --all")
    parser.add_argument("-L", "--follow", action="store_true",
                        help="follow links to directories, as declsift-batch -L")
    parser.add_argument("--partition-files", metavar="N", type=int, default=200,
                        help="files per task (default 200)")
    parser.add_argument("--timeout", metavar="SECONDS", type=float, default=60,
                        help="how long to wait to reach the scheduler, and then for a worker (default 60)")
    parser.add_argument("--form", choices=("basic", "rich"), default="basic",
                        help="the records of each line, as declsift-batch --form (default basic)")
    parser.add_argument("paths", nargs="*", metavar="PATH")
    options = parser.parse_args(argv)
    if options.local is not None and options.local < 1:
        parser.error("--local must be at least 1")
    if options.partition_files < 1:
        parser.error("--partition-files must be at least 1")
    if not options.timeout > 0:
        parser.error("--timeout must be more than 0")
    if options.files_from is not None and options.paths:
        parser.error("give PATHs or --files-from, not both")
    return options


def listed_files(options):
    """The paths to describe, in order, each as os.fsdecode gives it, with
    whether the walk found it as a file (a path from the list is named)."""
    if options.files_from is None:
        return [(path, error is None)
                for path, error in declsift.walk(options.paths or ["."], all=options.all,
                                                 follow=options.follow)]
    name = "standard input" if options.files_from == "-" else options.files_from
    try:
        if options.files_from == "-":
            listing = sys.stdin.buffer.read()
        else:
            with open(options.files_from, "rb") as stream:
                listing = stream.read()
    except OSError as error:
        raise RunFailure(f"cannot read {name}: {one_line(error)}", LIST_UNREADABLE) from None
    # No path holds a NUL byte: in a list of lines one means a NUL-separated
    # list read without -0, whose entries would each name other files.
    if not options.null and b"\0" in listing:
        raise RunFailure(f"{name} holds a NUL byte: a NUL-separated list needs -0", LIST_MISUSED)
    # As declsift-batch reads the list: empty entries are skipped.
    return [(os.fsdecode(entry), False)
            for entry in listing.split(b"\0" if options.null else b"\n") if entry]


def partitions(files, size):
    return [files[start:start + size] for start in range(0, len(files), size)]


def shard_name(index):
    return f"part-{index:05d}.jsonl"


def describe_partition(index, files, out, directory, line_options):
    """Runs on a worker: writes the partition's shard, returns the count of
    lines of each status. The lines come from a process started in
    `directory`, the client's working directory: a process's working
    directory is its own, where the worker's threads share one."""
    counts = {}
    final = Path(out) / shard_name(index)
    temporary = final.with_name(f".{final.name}.{uuid.uuid4().hex}.tmp")
    with open(temporary, "wb") as shard, \
            subprocess.Popen([sys.executable, "-c", LINES_IN_DIRECTORY, json.dumps(line_options)],
                             cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE) as lines:
        # A walked file is described whatever its name, as a walk's entry;
        # a directory that the walk could not read is named, and gives its
        # line again, as is each path from --files-from, so that a
        # directory there is walked as declsift-batch walks it.
        try:
            lines.stdin.write(b"".join((b"W" if walked else b"N") + os.fsencode(path) + b"\0"
                                       for path, walked in files))
            lines.stdin.close()
        except BrokenPipeError:
            pass  # It ended before reading them: its status and last words say why.
        for status_and_line in lines.stdout:
            status, line = status_and_line.split(b" ", 1)
            shard.write(line)
            counts[int(status)] = counts.get(int(status), 0) + 1
        errors = lines.stderr.read().decode(errors="replace").splitlines()
        if lines.wait() != 0:
            raise RuntimeError(errors[-1] if errors else f"the lines' process ended with {lines.returncode}")
        shard.flush()
        os.fsync(shard.fileno())
    os.replace(temporary, final)
    return counts


def exit_status(counts):
    for status in STATUS_PRECEDENCE:
        if counts.get(status):
            return status
    return 0


def prepared_out(directory):
    """`directory`, made if need be and rid of an earlier run's shards,
    which would join this run's, as an absolute path."""
    try:
        directory.mkdir(parents=True, exist_ok=True)
        for earlier in directory.glob("part-*.jsonl"):
            earlier.unlink()
    except OSError as error:
        raise RunFailure(f"cannot put the shards in {directory}: {one_line(error)}") from None
    return str(directory.resolve())


def run(client, options, files):
    out = prepared_out(options.out)
    work = partitions(files, options.partition_files)
    count = len(work)
    # Keys of this run's own, so that a retried task is the same task.
    run_id = uuid.uuid4().hex
    line_options = {"all": options.all, "follow": options.follow, "form": options.form}
    futures = client.map(describe_partition, range(count), work, [out] * count, [os.getcwd()] * count,
                         [line_options] * count,
                         key=[f"describe-partition-{run_id}-{index}" for index in range(count)])
    counts = {}
    try:
        results = client.gather(futures)
    except Exception as error:
        raise RunFailure(f"a task failed: {type(error).__name__}: {one_line(error)}") from None
    for partition_counts in results:
        for status, number in partition_counts.items():
            counts[status] = counts.get(status, 0) + number
    # Shards of runs that a dead worker left half written.
    for leftover in options.out.glob(".part-*.tmp"):
        leftover.unlink()
    failures = sum(number for status, number in counts.items() if status != 0)
    print(f"{len(files)} files in {count} shards under {options.out}: {failures} failures",
          file=sys.stderr)
    return exit_status(counts)


def one_line(error):
    return " ".join(str(error).split())


def connect(options, stack):
    """The client of the cluster that `options` name, held open by `stack`,
    once a worker has joined."""
    from dask.distributed import Client, LocalCluster

    if options.local is not None:
        cluster = stack.enter_context(LocalCluster(n_workers=options.local, threads_per_worker=1,
                                                   processes=True, host="127.0.0.1", dashboard_address=":0"))
        client = stack.enter_context(Client(cluster))
    else:
        try:
            client = stack.enter_context(Client(options.scheduler, timeout=options.timeout))
        except (OSError, ValueError) as error:
            raise RunFailure(f"cannot reach the scheduler at {options.scheduler}: {one_line(error)}") from None
    try:
        client.wait_for_workers(1, timeout=options.timeout)
    except TimeoutError:
        raise RunFailure(f"no worker joined the scheduler at {client.scheduler.address} "
                         f"within {options.timeout:g} s") from None
    return client


def main(argv=None):
    options = arguments(argv)
    try:
        # Before any cluster starts, so that a list that cannot be taken
        # fails at once.
        files = listed_files(options)
        with ExitStack() as stack:
            return run(connect(options, stack), options, files)
    except RunFailure as failure:
        print(f"{os.path.basename(sys.argv[0])}: {failure}", file=sys.stderr)
        return failure.status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The Python package's speed, measured against the C++ library in the same
run:

1. one large file: describe_json against the library's encodeSource, and
   describe against its describeSource (bench/library_time.cpp, run as a
   child process). The rounds alternate between the two sides, so that both
   see the same machine; the shortest time of each side counts.
2. many files on threads: the Go library's sources, held in memory, are
   described by 1, 2, 4 and 8 threads, each taking every N-th file; wall
   time, the shortest of a few runs, and the speed-up over one thread.
3. a whole tree on the batch layer's threads: describe_paths and json_lines
   over the Go library against declsift-batch, with the same -j.

Run it with Debian's interpreter, the package importable (installed, or
PYTHONPATH=python after `setup.py build_ext --inplace`) and the release
build made:

    /tmp/venv/bin/python bench/python_bench.py
"""

import argparse
import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import declsift

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_FILE = Path("/tmp/declsift-bench-30M.go")


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--file", type=Path, default=DEFAULT_FILE,
                        help="the large file (made by gen_corpus.sh 30M when missing)")
    parser.add_argument("--library-time", type=Path,
                        default=ROOT / "build/release/bench/declsift_library_time")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--tree", type=Path, default=Path("/usr/share/go-1.19/src"))
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--batch", type=Path, default=ROOT / "build/release/tools/declsift-batch/declsift-batch")
    return parser.parse_args()


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def large_file(options):
    if not options.file.exists():
        subprocess.run(["bash", str(ROOT / "bench/gen_corpus.sh"), "30M", str(options.file)], check=True)
    source = options.file.read_bytes()
    path = str(options.file)
    times = {"encode_source": [], "describe_source": [], "describe_json": [], "describe": []}
    for _ in range(options.rounds):
        library = json.loads(subprocess.run([str(options.library_time), path, "1"], check=True,
                                            capture_output=True, text=True).stdout)
        times["encode_source"].append(library["encode_source"])
        times["describe_source"].append(library["describe_source"])
        times["describe_json"].append(seconds(lambda: declsift.describe_json(source, path)))
        times["describe"].append(seconds(lambda: declsift.describe(source, path)))
    best = {name: min(values) for name, values in times.items()}
    print(f"{len(source) / 1e6:.1f} MB, shortest of {options.rounds} alternating rounds:")
    print(f"  C++ encodeSource    {best['encode_source']:.3f} s")
    print(f"  C++ describeSource  {best['describe_source']:.3f} s")
    print(f"  describe_json       {best['describe_json']:.3f} s  "
          f"{best['describe_json'] / best['encode_source']:.2f} x encodeSource")
    print(f"  describe            {best['describe']:.3f} s  "
          f"{best['describe'] / best['describe_source']:.2f} x describeSource")


def describe_all(function, sources):
    for path, source in sources:
        try:
            function(source, path)
        except declsift.ParseError:
            pass


def run_on_threads(function, sources, count):
    """Each thread describes every count-th file: the binding's own cost,
    without an executor's per-item queueing, which on small files would
    cost more than the parse."""
    threads = [threading.Thread(target=describe_all, args=(function, sources[index::count]))
               for index in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def threads(options):
    files = sorted(options.tree.rglob("*.go"))
    sources = [(str(path), path.read_bytes()) for path in files if path.is_file()]
    megabytes = sum(len(source) for _, source in sources) / 1e6
    print(f"{len(sources)} files, {megabytes:.0f} MB from {options.tree}, "
          f"{len(os.sched_getaffinity(0))} CPUs usable; shortest of 3 runs:")
    for function in (declsift.describe_json, declsift.describe):
        single = None
        for count in [int(text) for text in options.threads.split(",")]:
            elapsed = min(seconds(lambda: run_on_threads(function, sources, count)) for _ in range(3))
            single = single or elapsed
            print(f"  {function.__name__:13} {count} threads  {elapsed:.3f} s  "
                  f"{megabytes / elapsed:6.0f} MB/s  {single / elapsed:.2f} x one thread")


def trees(options):
    print(f"the tree {options.tree} from the page cache; shortest of 3 runs:")
    for jobs in (1, 8):
        batch = min(seconds(lambda: subprocess.run([str(options.batch), "--quiet", "-j", str(jobs), str(options.tree)],
                                                   stdout=subprocess.DEVNULL, check=False)) for _ in range(3))
        lines = min(seconds(lambda: sum(1 for _ in declsift.json_lines([options.tree], jobs))) for _ in range(3))
        records = min(seconds(lambda: sum(1 for _ in declsift.describe_paths([options.tree], jobs)))
                      for _ in range(3))
        print(f"  -j {jobs}: declsift-batch {batch:.3f} s, json_lines {lines:.3f} s "
              f"({lines / batch:.2f} x), describe_paths {records:.3f} s ({records / batch:.2f} x)")


def main():
    options = arguments()
    if not options.library_time.exists():
        sys.exit(f"{options.library_time} is missing: cmake --preset release && "
                 "cmake --build --preset release")
    large_file(options)
    threads(options)
    trees(options)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""turns.py ROUNDS NAME=COMMAND...: runs each COMMAND in turn, ROUNDS times,
and prints each one's best and median wall time in ms.

Two builds or two job counts compared so, one run of each after the other,
meet the same moments of a shared machine, where runs of one in a row and
then of the other meet different ones. A COMMAND is split as the shell
splits words, without expansions; its output goes to /dev/null.

  python3 bench/turns.py 15 \\
    'before=/tmp/before/build/release/tools/declsift-batch/declsift-batch --all /usr/share/go-1.19/src' \\
    'after=build/release/tools/declsift-batch/declsift-batch --all /usr/share/go-1.19/src'
"""
import shlex
import statistics
import subprocess
import sys
import time


def main(argv: list[str]) -> int:
    if len(argv) < 3 or not argv[1].isdigit() or any("=" not in a for a in argv[2:]):
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    rounds = int(argv[1])
    commands = [(name, shlex.split(command)) for name, command in (a.split("=", 1) for a in argv[2:])]
    times: dict[str, list[float]] = {name: [] for name, _ in commands}
    for _ in range(rounds):
        for name, command in commands:
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            times[name].append(time.perf_counter() - start)
    width = max(len(name) for name in times)
    for name, runs in times.items():
        print(f"{name:{width}}  best {min(runs) * 1000:8.1f} ms  median {statistics.median(runs) * 1000:8.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

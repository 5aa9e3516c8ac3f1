#!/usr/bin/python3
"""skip_reasons.py RESULTS: prints why each skipped test of a CTest run did
not run, from the run's JUnit results: the last line of its output (a
leading "SKIP: " or "skipped: " left out), or for a GoogleTest test the
message below its "FILE:LINE: Skipped" line. Prints nothing when RESULTS
is missing or no test was skipped."""

import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

PREFIXES = ("SKIP: ", "skipped: ")


def reason(case):
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines() if line.strip()]
    for line, following in zip(lines, lines[1:]):
        if line.endswith(": Skipped"):
            return following
    if not lines:
        return case.find("skipped").get("message", "")
    last = lines[-1]
    for prefix in PREFIXES:
        last = last.removeprefix(prefix)
    return last


def main(results):
    if not results.exists():
        return
    skipped = [case for case in ElementTree.parse(results).iter("testcase") if case.find("skipped") is not None]
    if skipped:
        print("\nWhy the skipped tests did not run:")
        for case in skipped:
            print(f"\t  {case.get('name')}: {reason(case)}")


if __name__ == "__main__":
    main(Path(sys.argv[1]))

"""Memory running out, in child processes under limits on the address space
or on the data: every call either succeeds or raises MemoryError with the
program's text; the interpreter is never aborted, whatever the limit."""

import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

# A file whose description needs several times its 10 MB, so that some
# limit runs out in each part of the work: the read, the parse, the records,
# the Python objects, the stacks of the run's threads.
BODY = (b"// F does.\nfunc F(a int, b []string) (c map[string]int) { if a > 0 { return nil }; return c }\n\n"
        b"type T struct { A, B int `json:\"a\"` }\n\n")


@pytest.fixture(scope="module")
def large_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("memory") / "large.go"
    path.write_bytes(b"package p\n\n" + BODY * (10_000_000 // len(BODY)))
    return path


UNDER_LIMIT = """
import resource, sys, declsift
limit_mb, call, path, limited = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
source = open(path, "rb").read()


def first_outcome(run):
    outcome = next(iter(run))[1]
    if isinstance(outcome, MemoryError):
        raise outcome
    return "described" if isinstance(outcome, list) else f"{type(outcome).__name__}: {outcome}"


def first_line(run):
    status, _ = next(iter(run))
    return "described" if status == 0 else f"status {status}"


# Runs with many workers, so that some of their threads cannot be made.
calls = {
    "describe": lambda: declsift.describe(source, path) and "described",
    "describe_json": lambda: declsift.describe_json(source, path) and "described",
    "describe_file": lambda: declsift.describe_file(path) and "described",
    "describe_paths": lambda: first_outcome(declsift.describe_paths([path], 64)),
    "json_lines": lambda: first_line(declsift.json_lines([path], 64)),
}
resource.setrlimit(getattr(resource, limited), (limit_mb << 20,) * 2)
try:
    print(calls[call]())
except MemoryError as error:
    print("MemoryError:", error)
"""

CALLS = ["describe", "describe_json", "describe_file", "describe_paths", "json_lines"]
# The data limit counts the heap and every thread's stack but not the
# interpreter's code: the same limits reach other parts of the work.
LIMITED = ["RLIMIT_AS", "RLIMIT_DATA"]
LIMITS_MB = list(range(30, 331, 30))
# Enough for every call.
AMPLE_MB = 600


def run_under_limit(limit_mb, call, path, limited):
    return subprocess.run([sys.executable, "-c", UNDER_LIMIT, str(limit_mb), call, str(path), limited],
                          capture_output=True, text=True, timeout=300, check=False)


@pytest.mark.parametrize("limited", LIMITED)
@pytest.mark.parametrize("call", CALLS)
def test_a_sweep_of_limits_gives_records_or_memory_error(call, limited, large_file):
    limits = LIMITS_MB + [AMPLE_MB]
    with ThreadPoolExecutor(max_workers=4) as pool:
        done = list(pool.map(lambda limit: run_under_limit(limit, call, large_file, limited), limits))
    outcomes = {limit: (child.returncode, child.stdout.strip(), child.stderr[-300:])
                for limit, child in zip(limits, done)}
    # json_lines gives the lines' statuses for the MemoryErrors of
    # describe_paths: 2 when memory ran out while reading, 5 after.
    allowed = {"described", "status 2", "status 5", f"MemoryError: describe {large_file}: cannot allocate memory",
               f"MemoryError: read {large_file}: cannot allocate memory",
               # Outside the file: not even the run's threads could be made.
               "MemoryError: cannot allocate memory"}
    for limit, (status, printed, _) in outcomes.items():
        assert status == 0 and printed in allowed, (limit, outcomes[limit])
    assert outcomes[AMPLE_MB][1] == "described", outcomes[AMPLE_MB]


KEPT_STACK = """
import resource, sys, declsift
path = sys.argv[1]
source = open(path, "rb").read()
with open("/proc/self/statm") as statm:
    mapped = int(statm.read().split()[0]) * resource.getpagesize()
# Without a limit the parse gets a thread with a stack of a gigabyte, which
# this thread keeps for its later calls.
declsift.describe(source, path)
resource.setrlimit(resource.RLIMIT_AS, (mapped + (AMPLE_MB << 20),) * 2)
print(len(declsift.describe(source, path)), len(declsift.describe_file(path)))
""".replace("AMPLE_MB", str(AMPLE_MB))


def test_a_stack_kept_from_before_a_limit_does_not_fail_later_calls(large_file):
    # Under the same limit a fresh process describes the file.
    done = subprocess.run([sys.executable, "-c", KEPT_STACK, str(large_file)],
                          capture_output=True, text=True, timeout=300, check=False)
    records = (large_file.stat().st_size // len(BODY)) * 2
    assert (done.returncode, done.stdout.split()) == (0, [str(records)] * 2), done.stderr[-2000:]

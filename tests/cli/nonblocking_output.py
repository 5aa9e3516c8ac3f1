"""nonblocking_output.py DECLSIFT DECLSIFT_BATCH: both programs writing to a
pipe that its reader made non-blocking, as a parent does that hands its own
non-blocking standard output on. The reader takes the output slowly, so the
pipe is full for most of the run; every run must print exactly what it
prints to a file, with the same exit status and nothing on standard error.
"""

import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time


def run_to_file(command, work):
    with open(os.path.join(work, "out"), "w+b") as out:
        status = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, check=False).returncode
        out.seek(0)
        return status, out.read()


def run_to_slow_nonblocking_pipe(command):
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    errors = []
    process = subprocess.Popen(command, stdout=write_end, stderr=subprocess.PIPE)
    os.close(write_end)
    drain = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    drain.start()
    # Let the program fill the pipe before anything is read.
    time.sleep(0.2)
    taken = []
    while True:
        piece = os.read(read_end, 4096)
        if not piece:
            break
        taken.append(piece)
        time.sleep(0.0002)
    os.close(read_end)
    status = process.wait()
    drain.join()
    return status, b"".join(taken), errors[0]


def write_sources(work):
    """A file whose document is many times the pipe's buffer, and a tree of
    files whose lines are too."""
    large = os.path.join(work, "large.go")
    with open(large, "w") as out:
        out.write("package large\n")
        for i in range(6000):
            out.write(f"\n// F{i} is documented.\nfunc F{i}(a, b int) (int, error) {{ return a + b, nil }}\n")
    tree = os.path.join(work, "tree")
    for d in range(20):
        os.makedirs(os.path.join(tree, f"d{d:02}"))
        for f in range(10):
            with open(os.path.join(tree, f"d{d:02}", f"f{f}.go"), "w") as out:
                out.write(f"package d{d}\n")
                for i in range(200):
                    out.write(f"\n// V{i} is documented.\nvar V{i} = {i}\n")
    return large, tree


def main():
    declsift, batch = sys.argv[1:3]
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        large, tree = write_sources(work)
        cases = [
            ("declsift, a large document", [declsift, large]),
            ("declsift-batch, a tree", [batch, "--jobs", "4", tree]),
            ("declsift-batch, a tree in the rich form", [batch, "--form", "rich", tree]),
        ]
        for name, command in cases:
            want_status, want_out = run_to_file(command, work)
            status, out, errors = run_to_slow_nonblocking_pipe(command)
            if status == want_status == 0 and out == want_out and not errors:
                print(f"ok   {name}: {len(out)} bytes")
                continue
            failed += 1
            print(f"FAIL {name}: status {status} (to a file {want_status}), "
                  f"{len(out)} bytes of {len(want_out)}, standard error {errors[:200]!r}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

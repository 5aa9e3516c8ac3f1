#!/usr/bin/env python3
"""run_examples.py DECLSIFT SOURCE_DIR: runs every shell example of the
README and of the manual page, read from the files themselves, and checks
its exit status and the shape of its output.

An example is a fenced ```sh block of README.md under a comment
<!-- example: NAME -->, or an .EX/.EE block of docs/declsift.1 under a
comment line .\\" example: NAME. Each runs under bash in a scratch
directory of its own that holds a few Go files (examples/geo.go among
them) and the schema, with DECLSIFT's directory first on PATH. EXPECTED
below says, for every NAME, what it must give or why it is not run; an
example without an entry, or an entry without an example, fails the test,
so the documents and the table cannot drift apart.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Run:
    status: int
    shape: str  # a key of SHAPES
    text: str = ""  # the exact output, for the shape "exact"
    needs: tuple = ()  # commands that must be on PATH


@dataclass(frozen=True)
class Skip:
    reason: str


EXPECTED = {
    # README.md
    "build-release": Skip("builds the project; CI runs the same commands"),
    "test-debug": Skip("the test command that runs this test"),
    "install-home": Skip("installs into $HOME/.local; install.embed installs a copy and checks it"),
    "debian-package": Skip("builds and installs a system package; package.debian does that"),
    "embed-cmake": Skip("needs an installed copy; install.embed builds examples/embed with CMake"),
    "embed-pkg-config": Skip("needs an installed copy; install.embed builds examples/embed with pkg-config"),
    "benchmarks": Skip("a benchmark run of minutes"),
    "schema-validate": Run(0, "ajv-valid", needs=("npx",)),
    "rule-doc-distance": Run(0, "following-block"),
    "rule-package-header": Run(0, "following-block"),
    "rule-generic-receiver": Run(0, "following-block"),
    "rule-constant-var": Run(0, "following-block"),
    "rule-type-group": Run(0, "following-block"),
    # docs/declsift.1
    "geo": Run(0, "document"),
    "jq-methods": Run(0, "exact", text="(*Box).Grow\n", needs=("jq",)),
    # The scratch tree holds one file that does not parse.
    "tree-tagged": Run(1, "tagged-lines"),
    "tree-parallel-files": Run(123, "json-files"),
}

# The scratch tree: the bundled example, the schema, a file that does not
# parse, and one whose document is longer than a pipe's atomic write.
BAD_FILE = "src/bad.go"
SCRATCH_FILES = {
    "src/small.go": "package src\n\n// F does nothing.\nfunc F() {}\n",
    BAD_FILE: "package src\n\nvar = 1\n",
    "src/big.go": "package src\n\n"
    + "".join(f"// Function{i} is number {i}.\nfunc Function{i}() {{}}\n" for i in range(200)),
}
COPIED_FILES = ["examples/geo.go", "docs/declsift-output.schema.json"]

ROFF_ESCAPES = {r"\-": "-", r"\(aq": "'", r"\(dq": '"', r"\(ga": "`", r"\&": "", r"\e": "\\"}


@dataclass
class Example:
    name: str
    where: str
    script: str
    following: str | None  # the next fenced block of the README, if any


def readme_examples(text):
    found = []
    fence = re.compile(r"^```(\w*)\n(.*?)^```\n", re.M | re.S)
    blocks = list(fence.finditer(text))
    for index, block in enumerate(blocks):
        if block.group(1) != "sh":
            continue
        before = text[: block.start()].rstrip("\n").rsplit("\n", 1)[-1]
        marker = re.fullmatch(r"<!-- example: (\S+) -->", before)
        name = marker.group(1) if marker else None
        following = None
        if index + 1 < len(blocks) and not text[block.end() : blocks[index + 1].start()].strip():
            following = blocks[index + 1].group(2)
        line = text.count("\n", 0, block.start()) + 1
        found.append(Example(name, f"README.md:{line}", block.group(2), following))
    return found


def unescape_roff(line, where):
    def translate(match):
        escape = match.group(0)
        # An escape without a translation would change the command silently.
        if escape not in ROFF_ESCAPES:
            raise ValueError(f"{where}: no translation for the escape {escape}")
        return ROFF_ESCAPES[escape]

    return re.sub(r"\\\(..|\\.", translate, line)


def manual_examples(text):
    found = []
    lines = text.split("\n")
    for index, line in enumerate(lines):
        if line != ".EX":
            continue
        name = None
        for before in reversed(lines[max(0, index - 2) : index]):
            marker = re.fullmatch(r'\.\\" example: (\S+)', before)
            if marker:
                name = marker.group(1)
        end = lines.index(".EE", index)
        where = f"docs/declsift.1:{index + 1}"
        script = "".join(unescape_roff(body, where) + "\n" for body in lines[index + 1 : end])
        found.append(Example(name, where, script, None))
    return found


def make_scratch(source_dir, parent):
    scratch = Path(tempfile.mkdtemp(dir=parent))
    for relative in COPIED_FILES:
        (scratch / relative).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source_dir / relative, scratch / relative)
    for relative, text in SCRATCH_FILES.items():
        (scratch / relative).parent.mkdir(parents=True, exist_ok=True)
        (scratch / relative).write_text(text)
    return scratch


def go_files(scratch):
    return sorted(str(path.relative_to(scratch)) for path in scratch.rglob("*.go"))


def is_document(text):
    try:
        return isinstance(json.loads(text), list)
    except ValueError:
        return False


def is_outcome_line(relative, text):
    """A file's line: an ERR line for the file that does not parse, a
    document for every other."""
    if relative == BAD_FILE:
        return text.startswith("ERR: ") and BAD_FILE in text
    return is_document(text)


# Each shape takes the example, the run's stdout and stderr and the scratch
# directory, and returns what is wrong, or None.
def shape_document(example, out, err, scratch):
    if out.count("\n") != 1 or not out.endswith("\n") or not is_document(out):
        return "the output is not one line holding a JSON array"
    return None


def shape_exact(example, out, err, scratch):
    want = EXPECTED[example.name].text
    return None if out == want else f"the output is {out!r}, expected {want!r}"


def shape_following_block(example, out, err, scratch):
    if example.following is None:
        return "no fenced block follows the example to compare with"
    if out != example.following:
        return f"the output differs from the block below the example:\n  {out!r}\n  {example.following!r}"
    return None


def shape_tagged_lines(example, out, err, scratch):
    seen = []
    for line in out.splitlines():
        path, tab, rest = line.partition("\t")
        relative = os.path.normpath(path)
        if not tab or not is_outcome_line(relative, rest):
            return f"not a path, a tab and that file's outcome: {line[:200]!r}"
        seen.append(relative)
    if sorted(seen) != go_files(scratch):
        return f"the lines name {sorted(seen)}, the tree holds {go_files(scratch)}"
    return None


def shape_json_files(example, out, err, scratch):
    if out:
        return f"unexpected output {out[:200]!r}"
    for relative in go_files(scratch):
        result = scratch / (relative + ".json")
        if not result.is_file():
            return f"no {relative}.json"
        text = result.read_text()
        if text.count("\n") != 1 or not is_outcome_line(relative, text.rstrip("\n")):
            return f"{relative}.json does not hold its outcome line: {text[:200]!r}"
    return None


def shape_ajv_valid(example, out, err, scratch):
    return None if "geo.json valid" in out + err else f"ajv did not say 'geo.json valid': {(out + err)[:300]!r}"


SHAPES = {
    "document": shape_document,
    "exact": shape_exact,
    "following-block": shape_following_block,
    "tagged-lines": shape_tagged_lines,
    "json-files": shape_json_files,
    "ajv-valid": shape_ajv_valid,
}


def npx_ready(environment, scratch):
    """Fetches ajv's command line once, so that an example that validates
    is skipped, not failed, where the network is missing."""
    probe = subprocess.run(["npx", "--yes", "ajv-cli@5", "help"], cwd=scratch, env=environment,
                           capture_output=True, text=True)
    return probe.returncode == 0


def main():
    tool, source_dir = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    examples = readme_examples((source_dir / "README.md").read_text())
    examples += manual_examples((source_dir / "docs/declsift.1").read_text())

    environment = dict(os.environ, PATH=f"{tool.parent}{os.pathsep}{os.environ.get('PATH', '')}",
                       LC_ALL="C.UTF-8")
    # npx keeps what it fetches in a cache of the test's own.
    environment["npm_config_cache"] = str(Path(__file__).resolve().parent / ".cache" / "npm")
    environment["npm_config_update_notifier"] = "false"

    failures = []
    names = [example.name for example in examples]
    for example in examples:
        if example.name is None:
            failures.append(f"{example.where}: a shell example without an example name")
        elif example.name not in EXPECTED:
            failures.append(f"{example.where}: example {example.name} is not in the table")
        elif names.count(example.name) > 1:
            failures.append(f"{example.where}: example name {example.name} is used twice")
    for name in EXPECTED:
        if name not in names:
            failures.append(f"the table names {name}, which no document holds")

    ran = []
    skipped = []
    with tempfile.TemporaryDirectory() as parent:
        for example in examples:
            expected = EXPECTED.get(example.name)
            if expected is None or names.count(example.name) > 1:
                continue
            if isinstance(expected, Skip):
                skipped.append(f"{example.name} ({expected.reason})")
                continue
            missing = [command for command in expected.needs if shutil.which(command) is None]
            if missing:
                skipped.append(f"{example.name} ({', '.join(missing)} not installed)")
                continue
            scratch = make_scratch(source_dir, parent)
            if "npx" in expected.needs and not npx_ready(environment, scratch):
                skipped.append(f"{example.name} (ajv-cli could not be fetched: no network?)")
                continue
            run = subprocess.run(["bash", "-c", example.script], cwd=scratch, env=environment,
                                 capture_output=True, text=True)
            problem = None
            if run.returncode != expected.status:
                problem = f"status {run.returncode}, expected {expected.status}"
            elif expected.shape != "ajv-valid" and run.stderr:
                problem = f"wrote to standard error: {run.stderr[:300]!r}"
            else:
                problem = SHAPES[expected.shape](example, run.stdout, run.stderr, scratch)
            if problem:
                failures.append(f"{example.where}: example {example.name}: {problem}")
            ran.append(example.name)

    print(f"ran: {', '.join(ran)}")
    for line in skipped:
        print(f"skipped: {line}")
    for line in failures:
        print(f"FAIL {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

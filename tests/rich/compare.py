"""Compares declsift-batch --form rich with the Go reference, member by member.

  compare.py --reference REF [--batch BIN] [--fixtures DIR] [--floors FILE]
             [--work DIR] [--seed N] [--variants N] [--max-source-size N] ROOT...

First the reference must print each fixture's expected FILE (DIR/NAME.go and
DIR/NAME.json) byte for byte, and the rich form's examples in the first ROOT
(the Go library): the members of io.ReadWriter, io.SeekEnd and
http.StateActive. Then, with --batch, both sides describe three sets, one
process each per set: the fixtures, every .go file under the ROOTs (the
corpus) and seeded damaged variants of the corpus files. A file is compared
when both accept it and the reference does not leave it out (for a line
directive, or a block comment over lines after code, which Go 1.19 groups
with what follows differently). Per set this prints the files compared and
left out, the share of compared files whose FILE is the same value and the
same bytes, the share whose decls pair with the records of declsift-batch's
default form (the same names, of the matching kinds), the share of agreement of each member (of FILE, and of DECL over
the decls of both sides paired in order), and the first differences; every
difference goes to WORK/differences.txt. Exits 1 when a figure is below its
floor, 2 on a setup fault.
"""

import argparse
import itertools
import json
import os
import subprocess
import sys
from collections import Counter, defaultdict

# damage.py sits beside this file; the source tree gets no bytecode cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import damage  # noqa: E402

SHOWN_DIFFERENCES = 8


def go_files(roots):
    found = []
    for root in roots:
        for directory, subdirectories, files in os.walk(root):
            subdirectories.sort()
            found.extend(os.path.join(directory, name) for name in sorted(files) if name.endswith(".go"))
    return found


def write_list(paths, list_path):
    with open(list_path, "wb") as f:
        for path in paths:
            f.write(os.fsencode(path) + b"\0")


def setup_fault(message):
    print(f"compare.py: {message}")
    sys.exit(2)


def lines_of(command, list_path):
    """Runs command with the NUL-separated list on standard input and yields
    its output lines without their line feeds."""
    with open(list_path, "rb") as stdin:
        process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE)
        for line in process.stdout:
            yield line.rstrip(b"\n")
        status = process.wait()
    if status not in (0, 2, 3):
        setup_fault(f"{command[0]} ended with status {status}")


def per_path(paths, work, name, *commands):
    """Yields (path, line of each command) for every path, each command
    reading the list of paths on standard input."""
    list_path = os.path.join(work, name + ".list")
    write_list(paths, list_path)
    outputs = [lines_of(command, list_path) for command in commands]
    for path, *lines in itertools.zip_longest(paths, *outputs):
        if path is None or None in lines:
            setup_fault(f"{name}: not one line per file from {' and '.join(c[0] for c in commands)}")
        yield path, *lines


def batch_records(line):
    """The records of a success line of declsift-batch's default form, or None."""
    parsed = json.loads(line)
    return parsed.get("records")


# The default form's record type for each kind of DECL.
RECORD_TYPES = {"func": {"func"}, "method": {"method"}, "type": {"struct", "interface", "type"},
                "const": {"var"}, "var": {"var"}}


def aligned(records, decls):
    """Whether decls[i] and the i-th record other than the package record
    name the same declaration."""
    records = [record for record in records if record["type"] != "package"]
    return len(records) == len(decls) and all(
        record["name"] == decl["name"] and record["type"] in RECORD_TYPES[decl["kind"]]
        for record, decl in zip(records, decls))


def batch_file(line):
    """The raw FILE of a success line of declsift-batch, or None."""
    marker = b',"status":0,"file":'
    at = line.find(marker)
    if at < 0 or not line.endswith(b"}"):
        return None
    return line[at + len(marker):-1]


class SetFigures:
    def __init__(self, name):
        self.name = name
        self.left_out = Counter()
        self.compared = 0
        self.same_value = 0
        self.same_bytes = 0
        self.aligned = 0
        self.members = defaultdict(lambda: [0, 0])  # member -> [agree, seen]
        self.differences = []

    def agreeing(self, file):
        """Counts every member of a FILE that both sides printed alike."""
        for key in file:
            if key != "decls":
                self.members[key][0] += 1
                self.members[key][1] += 1
        decls = file.get("decls", [])
        self.member("decls (count)", len(decls), len(decls))
        for decl in decls:
            for key in decl:
                self.members["decl." + key][0] += 1
                self.members["decl." + key][1] += 1

    def member(self, name, ours, theirs):
        figure = self.members[name]
        figure[1] += 1
        if ours == theirs:
            figure[0] += 1
            return True
        return False

    def percent(self, agree, total):
        return 100.0 * agree / total if total else 100.0


def compare_file(figures, path, ours_raw, theirs_raw, differences_out):
    figures.compared += 1
    if ours_raw == theirs_raw:
        figures.same_bytes += 1
        figures.same_value += 1
        figures.agreeing(json.loads(ours_raw))
        return
    ours, theirs = json.loads(ours_raw), json.loads(theirs_raw)
    if ours == theirs:
        figures.same_value += 1
    found = []
    for key in dict.fromkeys([*theirs, *ours]):
        if key == "decls":
            continue
        if not figures.member(key, ours.get(key), theirs.get(key)):
            found.append((key, ours.get(key), theirs.get(key)))
    our_decls, their_decls = ours.get("decls", []), theirs.get("decls", [])
    if not figures.member("decls (count)", len(our_decls), len(their_decls)):
        found.append(("decls (count)", len(our_decls), len(their_decls)))
    for index, (our, their) in enumerate(zip(our_decls, their_decls)):
        for key in dict.fromkeys([*their, *our]):
            if not figures.member("decl." + key, our.get(key), their.get(key)):
                found.append((f"decls[{index}] ({their.get('name')}).{key}", our.get(key), their.get(key)))
        if list(our) != list(their) and sorted(our) == sorted(their):
            found.append((f"decls[{index}] ({their.get('name')}) member order", list(our), list(their)))
    if ours == theirs and ours_raw != theirs_raw:
        at = next(i for i, (a, b) in enumerate(zip(ours_raw + b"\0", theirs_raw + b"\0")) if a != b)
        context = slice(max(0, at - 60), at + 60)
        found.append((f"bytes from offset {at}", ours_raw[context].decode("utf-8", "replace"),
                      theirs_raw[context].decode("utf-8", "replace")))
    for where, our, their in found:
        text = f"{path}\t{where}\n  declsift:  {json.dumps(our)[:300]}\n  reference: {json.dumps(their)[:300]}\n"
        differences_out.write(text)
        if len(figures.differences) < SHOWN_DIFFERENCES:
            figures.differences.append(text)


def compare_set(figures, paths, batch, reference, work, differences_out):
    rich_command = [batch, "--form", "rich", "-0", "--files-from", "-"]
    basic_command = [batch, "-0", "--files-from", "-"]
    for path, our_line, their_line, basic_line in per_path(
            paths, work, figures.name, rich_command, [reference], basic_command):
        our_file = batch_file(our_line)
        if their_line.startswith(b"!"):
            reason = their_line[1:].split(b" ", 1)[0].decode()
            if reason == "parse" and our_file is not None:
                reason = "parse (only declsift accepts)"
            figures.left_out[reason] += 1
        elif our_file is None:
            figures.left_out["declsift rejects (only Go 1.19 accepts)"] += 1
        else:
            compare_file(figures, path, our_file, their_line, differences_out)
            decls = json.loads(their_line).get("decls", [])
            records = batch_records(basic_line)
            if records is not None and aligned(records, decls):
                figures.aligned += 1
            else:
                differences_out.write(f"{path}\tdecls do not pair with the default form's records\n")
                if len(figures.differences) < SHOWN_DIFFERENCES:
                    figures.differences.append(f"{path}\tdecls do not pair with the default form's records\n")


def report(figures):
    print(f"== {figures.name}: {figures.compared} files compared; left out: "
          + (", ".join(f"{n} {reason}" for reason, n in sorted(figures.left_out.items())) or "none"))
    print(f"  file  {figures.percent(figures.same_value, figures.compared):7.3f} %"
          f"  ({figures.same_value}/{figures.compared} the same FILE)")
    print(f"  bytes {figures.percent(figures.same_bytes, figures.compared):7.3f} %"
          f"  ({figures.same_bytes}/{figures.compared} the same bytes)")
    print(f"  aligned {figures.percent(figures.aligned, figures.compared):5.3f} %"
          f"  ({figures.aligned}/{figures.compared} with decls that pair with the default form's records)")
    for name, (agree, seen) in sorted(figures.members.items()):
        if agree != seen:
            print(f"  member {name}: {figures.percent(agree, seen):.3f} % ({agree}/{seen})")
    agreeing = [name for name, (agree, seen) in sorted(figures.members.items()) if agree == seen]
    if agreeing:
        print("  members at 100 %: " + ", ".join(agreeing))
    for text in figures.differences:
        print("  " + text.rstrip("\n").replace("\n", "\n  "))


def read_floors(path):
    floors = {}
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                floors[line[0]] = float(line[1])
    return floors


def check_fixtures(reference, fixtures, work):
    """The reference must print each fixture's expected FILE."""
    paths = sorted(os.path.join(fixtures, name) for name in os.listdir(fixtures) if name.endswith(".go"))
    failures = 0
    for path, line in per_path(paths, work, "fixtures-reference", [reference]):
        with open(path[:-3] + ".json", "rb") as f:
            expected = f.read().rstrip(b"\n")
        if line != expected:
            failures += 1
            print(f"FAIL reference on fixture {path}:\n  expected {expected[:400]!r}\n  printed  {line[:400]!r}")
    print(f"reference: {len(paths) - failures} of {len(paths)} fixtures as expected")
    return paths, failures


# Members of declarations in the Go library, as the rich form's examples show
# them: (file under the library, declaration name, members).
EXAMPLES = [
    ("io/io.go", "ReadWriter", {"embeds": ["Reader", "Writer"]}),
    ("io/io.go", "SeekEnd", {"doc": None, "group_doc": "Seek whence values."}),
    ("net/http/server.go", "StateActive",
     {"type": "ConnState", "type_implied": True, "group": {"index": 1, "size": 5, "iota": 1}}),
]


def check_examples(reference, library, work):
    """The reference must give the examples' members."""
    paths = sorted({os.path.join(library, path) for path, _, _ in EXAMPLES})
    files = {path: json.loads(line) if not line.startswith(b"!") else {"decls": []}
             for path, line in per_path(paths, work, "examples", [reference])}
    failures = 0
    for path, name, members in EXAMPLES:
        decls = [decl for decl in files[os.path.join(library, path)].get("decls", []) if decl["name"] == name]
        printed = {key: decls[0].get(key) for key in members} if decls else None
        if printed != members:
            failures += 1
            print(f"FAIL reference on {path} {name}: expected {members}, printed {printed}")
    print(f"reference: {len(EXAMPLES) - failures} of {len(EXAMPLES)} examples as expected")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reference", required=True)
    parser.add_argument("--batch")
    parser.add_argument("--fixtures", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    parser.add_argument("--floors", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "floors.txt"))
    parser.add_argument("--work", default="/tmp/declsift-rich")
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--variants", type=int, default=4000)
    parser.add_argument("--max-source-size", type=int, default=40000)
    parser.add_argument("roots", nargs="*")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)

    fixture_paths, failures = check_fixtures(options.reference, options.fixtures, options.work)
    if options.roots:
        failures += check_examples(options.reference, options.roots[0], options.work)
    if options.batch is None:
        return 1 if failures else 0

    corpus = go_files(options.roots)
    damaged_dir = os.path.join(options.work, "damaged")
    os.makedirs(damaged_dir, exist_ok=True)
    damaged = []
    with open(os.path.join(options.work, "damaged.tsv"), "w") as index:
        variants = damage.variants(corpus, options.variants, options.seed, options.max_source_size)
        for number, (source, data, description) in enumerate(variants):
            path = os.path.join(damaged_dir, f"{number:05d}.go")
            with open(path, "wb") as f:
                f.write(data)
            damaged.append(path)
            index.write(f"{path}\t{source}\t{description}\n")

    sets = [SetFigures("fixtures"), SetFigures("corpus"), SetFigures("damaged")]
    with open(os.path.join(options.work, "differences.txt"), "w") as differences_out:
        for figures, paths in zip(sets, [fixture_paths, corpus, damaged]):
            compare_set(figures, paths, options.batch, options.reference, options.work, differences_out)
            report(figures)

    floors = read_floors(options.floors)
    for figures in sets:
        for figure, value in [("file", figures.percent(figures.same_value, figures.compared)),
                              ("bytes", figures.percent(figures.same_bytes, figures.compared)),
                              ("aligned", figures.percent(figures.aligned, figures.compared))]:
            floor = floors.get(f"{figures.name}_{figure}")
            if floor is not None and value < floor:
                failures += 1
                print(f"FAIL {figures.name}_{figure} {value:.3f} is below its floor {floor}")
        floor = floors.get(f"{figures.name}_compared")
        if floor is not None and figures.compared < floor:
            failures += 1
            print(f"FAIL {figures.name}: only {figures.compared} files compared (at least {floor:.0f})")
    print(f"differences: {os.path.join(options.work, 'differences.txt')}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

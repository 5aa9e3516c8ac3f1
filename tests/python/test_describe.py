"""describe, describe_json and describe_file against the declsift program:
the same document, the same failure lines, the records that json.loads
gives, keys in the same order."""

import json
import os
import pickle
import subprocess
import sys
from pathlib import Path

import pytest

import declsift
from conftest import GOLDEN, golden_fixtures


def ordered(records):
    """Dicts compare equal whatever their key order; the order matters here."""
    return [list(record.items()) for record in records]


@pytest.mark.parametrize("fixture", golden_fixtures(), ids=lambda path: f"{path.parent.name}/{path.name}")
def test_every_golden_fixture_matches_the_program(fixture, cli, monkeypatch):
    # As the golden test runs it: from inside the directory, by its name.
    monkeypatch.chdir(fixture.parent)
    output, status = cli(fixture.name, cwd=fixture.parent)
    line = output.decode("utf-8")
    assert line.endswith("\n")
    source = fixture.read_bytes()
    if status == 0:
        assert declsift.describe_json(source, fixture.name) == line[:-1]
        expected = json.loads(line)
        assert ordered(declsift.describe(source, fixture.name)) == ordered(expected)
        assert ordered(declsift.describe_file(fixture.name)) == ordered(expected)
    else:
        assert status == 3 and line.startswith("ERR: ")
        for call in (lambda: declsift.describe(source, fixture.name),
                     lambda: declsift.describe_json(source, fixture.name),
                     lambda: declsift.describe_file(fixture.name)):
            with pytest.raises(declsift.ParseError) as raised:
                call()
            assert str(raised.value) == line[len("ERR: "):-1]


PARSE_ERRORS = [
    # (source, path, str, filename, line, column, msg, more)
    (b"", "dir/a.go", "dir/a.go:1:1: expected 'package', found 'EOF'",
     "dir/a.go", 1, 1, "expected 'package', found 'EOF'", 0),
    (b"package p\nvar = 1\nvar = 2\n", "a.go",
     "a.go:2:5: expected 'IDENT', found '=' (and 1 more errors)",
     "a.go", 2, 5, "expected 'IDENT', found '='", 1),
    # A directive's name may hold ':', which the text cannot tell apart.
    (b'package p\n//line a:b.go:3:4\nvar x = "a\nb', "dir/a.go",
     "dir/a:b.go:3:12: string literal not terminated (and 1 more errors)",
     "dir/a:b.go", 3, 12, "string literal not terminated", 1),
    # A directive without a name or column leaves only a line.
    (b"package p\n//line :7\nvar A = 1\x01\n", "a.go",
     "7: illegal character U+0001", "", 7, 0, "illegal character U+0001", 0),
]


@pytest.mark.parametrize("source, path, text, filename, line, column, msg, more", PARSE_ERRORS)
def test_parse_error_carries_the_first_error(source, path, text, filename, line, column, msg, more):
    with pytest.raises(declsift.ParseError) as raised:
        declsift.describe(source, path)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (str(error), error.filename, error.line, error.column, error.msg, error.more) == (
        text, filename, line, column, msg, more)
    # Errors cross process boundaries (a cluster's workers) by pickle.
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is declsift.ParseError
    assert (str(copy), copy.filename, copy.line, copy.column, copy.msg, copy.more) == (
        text, filename, line, column, msg, more)


def test_file_name_that_is_not_utf8_is_kept_as_os_fsdecode_keeps_it():
    with pytest.raises(declsift.ParseError) as raised:
        declsift.describe(b"", b"\xff.go")
    assert raised.value.filename == os.fsdecode(b"\xff.go")
    # The text reads as the document's texts do.
    assert str(raised.value) == "\ufffd.go:1:1: expected 'package', found 'EOF'"


def read_error(path):
    try:
        open(path, "rb").close()
    except OSError as error:
        return error
    raise AssertionError(f"{path!r} opened")


@pytest.mark.parametrize("kind", ["missing str", "missing bytes", "missing Path", "directory"])
def test_read_failure_raises_what_open_raises(kind, tmp_path):
    path = {
        "missing str": str(tmp_path / "none.go"),
        "missing bytes": os.fsencode(tmp_path / "none.go"),
        "missing Path": tmp_path / "none.go",
        "directory": str(tmp_path),
    }[kind]
    expected = read_error(path)
    with pytest.raises(OSError) as raised:
        declsift.describe_file(path)
    error = raised.value
    assert type(error) is type(expected)
    assert (error.errno, error.strerror, error.filename) == (
        expected.errno, expected.strerror, expected.filename)


def test_describe_file_of_a_good_file(tmp_path):
    path = tmp_path / "geo.go"
    path.write_bytes((GOLDEN.parent.parent / "examples/geo.go").read_bytes())
    records = declsift.describe_file(path)
    assert [record["name"] for record in records] == ["package", "Box", "Grow"]
    assert records == declsift.describe(path.read_bytes(), str(path))


# Malformed UTF-8 and NUL bytes in every kind of text that reaches a record.
ODD_BYTES = [
    b"// D \xff \xe2\x82 end.\npackage p\n",
    b"package p\n\n// T has \x00 and \xc3\xc3\xa9.\ntype T struct { A int `x:\"\xed\xa0\x80\"` }\n",
    b"package p\n\n// \xf0\x9f\x98 cut short\nvar v, w = 1, 2\n",
    b"package p\n\n// I.\ntype I interface { M\xc3\xa9() }\n",
    b"package p\n\n// Sep \xe2\x80\xa8 and \x7f.\nfunc (r *R\xc3\xa9) F() {}\n",
    b"package p\n\x00\n",
    b"package p\nvar s = \"\xff\"\n",
]


@pytest.mark.parametrize("source", ODD_BYTES)
def test_malformed_utf8_and_nul_bytes_read_as_the_document_does(source, cli, tmp_path):
    path = tmp_path / "odd.go"
    path.write_bytes(source)
    output, status = cli(str(path))
    line = output.decode("utf-8")
    if status == 0:
        assert declsift.describe_json(source, str(path)) == line[:-1]
        assert ordered(declsift.describe(source, str(path))) == ordered(json.loads(line))
    else:
        with pytest.raises(declsift.ParseError) as raised:
            declsift.describe(source, str(path))
        assert str(raised.value) == line[len("ERR: "):-1]


def test_str_source_is_its_utf8_bytes():
    text = "// Paket \u00fcber \u65e5\u672c.\npackage p\n\n// F \u2028.\nfunc F() {}\n"
    assert declsift.describe(text, "p.go") == declsift.describe(text.encode(), "p.go")
    assert declsift.describe_json(text, "p.go") == declsift.describe_json(text.encode(), "p.go")
    assert declsift.describe(text)[0]["doc_comment"] == "Paket \u00fcber \u65e5\u672c."


def test_other_buffers_are_read_as_bytes():
    source = b"package p\n\n// F.\nfunc F() {}\n"
    expected = declsift.describe(source)
    assert declsift.describe(bytearray(source)) == expected
    assert declsift.describe(memoryview(source)) == expected


@pytest.mark.parametrize("source, error", [("\ud800", UnicodeEncodeError), (12, TypeError), (None, TypeError)])
def test_source_that_is_not_text_or_bytes_is_refused(source, error):
    with pytest.raises(error):
        declsift.describe(source)


OUT_OF_MEMORY = """
import resource, sys, declsift
larger_than_limit, many_declarations, small = sys.argv[1:]
source = b"package p\\n" + b"var x = 1\\n" * 6_000_000
with open("/proc/self/statm") as statm:
    mapped = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (mapped + (300 << 20),) * 2)
calls = [
    (declsift.describe, source, "big.go"),
    (declsift.describe_json, source, "big.go"),
    (declsift.describe_file, larger_than_limit),
    (declsift.describe_file, many_declarations),
]
for call, *arguments in calls:
    try:
        call(*arguments)
    except MemoryError as error:
        print(error)
print(declsift.describe_file(small)[0]["name"])
"""


def test_memory_running_out_raises_memory_error_and_the_interpreter_goes_on(tmp_path):
    # In a child, under an address-space limit that the files outgrow: a
    # sparse file larger than the limit fails to be read, one of many
    # declarations fails to be described; a small file after them works.
    larger_than_limit = tmp_path / "larger.go"
    with open(larger_than_limit, "wb") as sparse:
        sparse.truncate(2 << 30)
    many_declarations = tmp_path / "many.go"
    many_declarations.write_bytes(b"package p\n" + b"func F() {}\n" * 3_000_000)
    small = tmp_path / "small.go"
    small.write_bytes(b"package p\n\nfunc Small() {}\n")
    done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY, str(larger_than_limit),
                           str(many_declarations), str(small)],
                          capture_output=True, text=True, check=False)
    expected = ["describe big.go: cannot allocate memory"] * 2 + [
        f"read {larger_than_limit}: cannot allocate memory",
        f"describe {many_declarations}: cannot allocate memory",
        "Small",
    ]
    assert (done.returncode, done.stdout.splitlines()) == (0, expected), done.stderr

"""form="rich": FILE as a dict or as JSON text, the same from every entry
point and the same as declsift-batch --form rich prints."""

import json
import subprocess

import pytest

import declsift
from conftest import golden_fixtures

FIXTURES = golden_fixtures()


@pytest.fixture(scope="module")
def batch_files(batch_program):
    """declsift-batch --form rich over every golden fixture: path -> line."""
    done = subprocess.run([str(batch_program), "--form", "rich", *map(str, FIXTURES)],
                          capture_output=True, check=False)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    return {line["path"]: line for line in lines}


def test_every_entry_point_gives_the_batch_programs_file(batch_files):
    described = 0
    for fixture in FIXTURES:
        source = fixture.read_bytes()
        line = batch_files[str(fixture)]
        if line["status"] != 0:
            with pytest.raises(declsift.ParseError) as raised:
                declsift.describe(source, str(fixture), form="rich")
            assert str(raised.value) == line["error"]
            continue
        described += 1
        text = declsift.describe_json(source, str(fixture), form="rich")
        assert declsift.describe(source, str(fixture), form="rich") == json.loads(text) == line["file"]
        assert declsift.describe_file(fixture, form="rich") == line["file"]
    assert described > 10


def test_runs_give_the_batch_programs_lines(batch_program):
    paths = list(map(str, FIXTURES))
    done = subprocess.run([str(batch_program), "--form", "rich", *paths], capture_output=True, check=False)
    assert [line for _, line in declsift.json_lines(paths, 2, form="rich")] == done.stdout.decode().splitlines()
    for (path, result), line in zip(declsift.describe_paths(paths, 2, form="rich"), done.stdout.splitlines()):
        expected = json.loads(line)
        assert path == expected["path"]
        if expected["status"] == 0:
            assert result == expected["file"]
        else:
            assert isinstance(result, declsift.ParseError)


def test_the_basic_form_is_the_default():
    source = b"package p\n\n// F works.\nfunc F() {}\n"
    assert declsift.describe(source, form="basic") == declsift.describe(source)
    assert declsift.describe_json(source, form="basic") == declsift.describe_json(source)
    assert declsift.describe(source, form="rich")["decls"][0]["doc"] == "F works."


@pytest.mark.parametrize("form", ["", "Rich", "json", None, 1])
def test_an_unknown_form_is_refused(form):
    error = ValueError if isinstance(form, str) else TypeError
    with pytest.raises(error):
        declsift.describe(b"package p\n", form=form)
    with pytest.raises(error):
        declsift.json_lines(["."], form=form)

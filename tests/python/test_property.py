"""On any bytes, describe returns records or raises ParseError, nothing else,
and its records are json.loads of describe_json's document."""

import json

from hypothesis import given, settings, strategies as st

import declsift

# Pieces of Go, so that many examples get past the package clause and into
# declarations, comments, directives and malformed text.
FRAGMENTS = [
    b"package p\n", b"// Doc \xff.\n", b"/* c */", b"//line x.go:9\n", b"func F() {}\n",
    b"func (r *R) M(a, b int) (int, error) { return 0, nil }\n", b"type T struct { A, B int `t` }\n",
    b"type I interface { M(); N() }\n", b"var v, w = 1, 2\n", b"const ( A = iota; B )\n",
    b"type G[T any] struct{}\n", b"import \"fmt\"\n", b"(", b")", b"{", b"}", b"\"", b"`", b"\x00",
    b"\xe2\x80\xa8", b"\xc3", b"\n", b" ", b"\xef\xbb\xbf",
]


def check(source):
    try:
        records = declsift.describe(source, "prop.go")
    except declsift.ParseError as error:
        try:
            declsift.describe_json(source, "prop.go")
        except declsift.ParseError as same:
            assert str(same) == str(error)
        else:
            raise AssertionError("describe_json parsed what describe did not")
        return
    document = json.loads(declsift.describe_json(source, "prop.go"))
    assert [list(record.items()) for record in records] == [list(record.items()) for record in document]


@settings(max_examples=300, deadline=None)
@given(st.binary(max_size=400))
def test_arbitrary_bytes(source):
    check(source)


@settings(max_examples=300, deadline=None)
@given(st.lists(st.sampled_from(FRAGMENTS), max_size=40).map(b"".join))
def test_arbitrary_go_like_bytes(source):
    check(b"package p\n" + source)

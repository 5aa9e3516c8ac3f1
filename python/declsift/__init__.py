"""The top-level declarations of Go source files, as the declsift program
reports them, from the C++ library in-process.

    >>> import declsift
    >>> declsift.describe(b"package p\\n\\n// F works.\\nfunc F() {}\\n", "p.go")
    [{'name': 'F', 'type': 'func', 'full_name': 'F', 'doc_comment': 'F works.', 'start_line': 4, 'end_line': 4}]

Every parse and read runs with the GIL released, so threads describe
sources in parallel; describe_paths and json_lines describe whole trees on
C++ threads, by declsift-batch's walk.
"""

from ._declsift import __version__
from ._errors import ParseError
from ._functions import describe, describe_file, describe_json, describe_paths, json_lines, walk

__all__ = ["ParseError", "describe", "describe_file", "describe_json", "describe_paths", "json_lines", "walk"]

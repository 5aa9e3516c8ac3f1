import os
from typing import Any, Iterable, Iterator, Literal, Optional, TypedDict, Union, overload

Source = Union[bytes, bytearray, memoryview, str]
StrOrBytesPath = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class _RecordMembers(TypedDict):
    name: str
    type: str
    start_line: int
    end_line: int

class Record(_RecordMembers, total=False):
    """One declaration; the optional members are absent when empty."""

    receiver: str
    full_name: str
    fields: list[str]
    methods: list[str]
    doc_comment: str

__version__: str

# The rich form's FILE object (docs/declsift-rich.schema.json): "package"
# always, the other members when not empty.
RichFile = dict[str, Any]
Form = Literal["basic", "rich"]

@overload
def describe(source: Source, path: StrOrBytesPath = "<input>", *, form: Literal["basic"] = "basic") -> list[Record]: ...
@overload
def describe(source: Source, path: StrOrBytesPath = "<input>", *, form: Literal["rich"]) -> RichFile: ...
def describe_json(source: Source, path: StrOrBytesPath = "<input>", *, form: Form = "basic") -> str: ...
@overload
def describe_file(path: StrOrBytesPath, *, form: Literal["basic"] = "basic") -> list[Record]: ...
@overload
def describe_file(path: StrOrBytesPath, *, form: Literal["rich"]) -> RichFile: ...

class WalkIterator(Iterator[tuple[str, Optional[OSError]]]):
    def __next__(self) -> tuple[str, Optional[OSError]]: ...

class RecordsIterator(Iterator[tuple[str, Union[list[Record], RichFile, Exception]]]):
    def __next__(self) -> tuple[str, Union[list[Record], RichFile, Exception]]: ...
    def close(self) -> None: ...

class LinesIterator(Iterator[tuple[int, str]]):
    def __next__(self) -> tuple[int, str]: ...
    def close(self) -> None: ...

def walk(paths: Iterable[StrOrBytesPath], *, all: bool = False, follow: bool = False) -> WalkIterator: ...
def describe_paths(
    paths: Iterable[StrOrBytesPath],
    jobs: Optional[int] = None,
    *,
    all: bool = False,
    follow: bool = False,
    form: Form = "basic",
    walked: bool = False,
) -> RecordsIterator: ...
def json_lines(
    paths: Iterable[StrOrBytesPath],
    jobs: Optional[int] = None,
    *,
    all: bool = False,
    follow: bool = False,
    form: Form = "basic",
    walked: bool = False,
) -> LinesIterator: ...

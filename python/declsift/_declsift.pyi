import os
from typing import Iterable, Iterator, Optional, TypedDict, Union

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

def describe(source: Source, path: StrOrBytesPath = "<input>") -> list[Record]: ...
def describe_json(source: Source, path: StrOrBytesPath = "<input>") -> str: ...
def describe_file(path: StrOrBytesPath) -> list[Record]: ...

class WalkIterator(Iterator[tuple[str, Optional[OSError]]]):
    def __next__(self) -> tuple[str, Optional[OSError]]: ...

class RecordsIterator(Iterator[tuple[str, Union[list[Record], Exception]]]):
    def __next__(self) -> tuple[str, Union[list[Record], Exception]]: ...
    def close(self) -> None: ...

class LinesIterator(Iterator[tuple[int, str]]):
    def __next__(self) -> tuple[int, str]: ...
    def close(self) -> None: ...

def walk(paths: Iterable[StrOrBytesPath], *, all: bool = False, follow: bool = False) -> WalkIterator: ...
def describe_paths(
    paths: Iterable[StrOrBytesPath], jobs: Optional[int] = None, *, all: bool = False, follow: bool = False
) -> RecordsIterator: ...
def json_lines(
    paths: Iterable[StrOrBytesPath], jobs: Optional[int] = None, *, all: bool = False, follow: bool = False
) -> LinesIterator: ...

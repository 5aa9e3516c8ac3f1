import os
from typing import TypedDict, Union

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

def describe(source: Source, path: StrOrBytesPath = "<input>") -> list[Record]: ...
def describe_json(source: Source, path: StrOrBytesPath = "<input>") -> str: ...
def describe_file(path: StrOrBytesPath) -> list[Record]: ...

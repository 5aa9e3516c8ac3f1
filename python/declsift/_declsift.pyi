import os
from typing import Any, Union

Source = Union[bytes, bytearray, memoryview, str]
Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Record = dict[str, Any]

def describe(source: Source, path: Path = "<input>") -> list[Record]: ...
def describe_json(source: Source, path: Path = "<input>") -> str: ...
def describe_file(path: Path) -> list[Record]: ...

"""The package's functions, with their signatures and documentation: each
calls the extension's function of the same name, which does the work."""

import os
from collections.abc import Iterable, Iterator

from . import _declsift

# The annotations are objects, not strings, so that help() shows them
# plainly.
Path = str | bytes | os.PathLike


def describe(source: bytes | str, path: Path = "<input>", *,
             form: str = "basic") -> list[dict] | dict:
    """The top-level declarations of the Go source `source`.

    `source` is bytes (or another buffer, such as bytearray or memoryview)
    or str, which is read as its UTF-8. `path` names the source in error
    positions and is the base of relative line directive names; it is not
    opened. The records are json.loads of what describe_json returns: the
    same keys in the same order, optional members absent. With
    form="rich", the result is the rich form's FILE object, a dict
    (docs/declsift-rich.schema.json), instead of the list of records.

    Raises ParseError when the source does not parse, MemoryError when
    memory runs out. Runs without the GIL.
    """
    return _declsift.describe(source, path, form=form)


def describe_json(source: bytes | str, path: Path = "<input>", *, form: str = "basic") -> str:
    """The document that the declsift program prints for the same bytes and
    path, without its line feed; with form="rich", the FILE that
    declsift-batch --form rich prints for them.

    Raises ParseError when the source does not parse, MemoryError when
    memory runs out. Runs without the GIL.
    """
    return _declsift.describe_json(source, path, form=form)


def describe_file(path: Path, *, form: str = "basic") -> list[dict] | dict:
    """Reads the file at `path` whole and describes it, as describe does
    (in the form that `form` names).

    A read failure raises OSError as open() would, with errno, strerror and
    filename; a path that holds a NUL byte raises ValueError, as open()
    does; a parse failure raises ParseError; memory running out, while
    reading or after, raises MemoryError. Runs without the GIL.
    """
    return _declsift.describe_file(path, form=form)


def walk(paths: Iterable[Path], *, all: bool = False,
         follow: bool = False) -> Iterator[tuple[str, OSError | None]]:
    """The files that declsift-batch describes for `paths`, in its order.

    Yields (path, None) for each file and (path, OSError) for each named
    path or directory that cannot be read. A named directory is walked depth first,
    each directory's entries in byte order, taking .go files and skipping
    what the go command skips unless `all`; links to directories are
    followed only with `follow`. Paths are str as os.fsdecode gives them,
    so os.fsencode gives back their bytes.
    """
    return _declsift.walk(paths, all=all, follow=follow)


def describe_paths(paths: Iterable[Path], jobs: int | None = None, *, all: bool = False,
                   follow: bool = False, form: str = "basic",
                   walked: bool = False) -> Iterator[tuple[str, list[dict] | dict | Exception]]:
    """Describes the files of walk(paths) on `jobs` C++ threads and yields
    them in walk order.

    Yields (path, records) as describe_file returns them (FILE with
    form="rich"), or (path, error)
    with the OSError, ParseError or MemoryError that describe_file would
    raise. `jobs` is an int from 1 to 1024; by default, the CPUs that this
    process may run on, or its control group's CPU quota (a container's CPU
    limit) rounded up where that is less, and no more than one for each
    8 MB of its memory limit (a container's memory limit, past which the
    kernel kills the process). Waiting releases the GIL; memory
    holds a bounded window of finished files. close() (or dropping the
    iterator) stops the run. A run cannot be used in a process forked from
    the one that started it: there it raises RuntimeError.

    With `walked`, the paths are files that walk() gave (in another process,
    say): each is read as declsift-batch reads a file that its walk found,
    whatever it is now. It is opened without blocking and read only while
    it is a regular file, so one swapped since for a FIFO or a device fails
    with EINVAL at once, and a directory with EISDIR rather than being
    walked.
    """
    return _declsift.describe_paths(paths, jobs, all=all, follow=follow, form=form, walked=walked)


def json_lines(paths: Iterable[Path], jobs: int | None = None, *, all: bool = False,
               follow: bool = False, form: str = "basic",
               walked: bool = False) -> Iterator[tuple[int, str]]:
    """The run of describe_paths, as the lines that declsift-batch prints
    for the same paths and form (without line feeds), each with its
    status: 0, 2
    (read failure), 3 (parse failure) or 5 (memory ran out). With `walked`,
    as describe_paths reads them.
    """
    return _declsift.json_lines(paths, jobs, all=all, follow=follow, form=form, walked=walked)


# help() and tracebacks name the package, where users find them.
for _function in (describe, describe_json, describe_file, walk, describe_paths, json_lines):
    _function.__module__ = __name__.rpartition(".")[0]

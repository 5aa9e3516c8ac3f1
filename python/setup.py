"""Builds declsift._declsift: the binding and the C++ library's layers,
compiled into one self-contained extension, so that neither a prior CMake
build nor an installed library is needed. The C++ sources are those of the
checkout that holds this directory.

DECLSIFT_BUILD_JOBS sets how many files compile at once (default: the CPUs
this process may run on)."""

import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

try:
    import pybind11
except ModuleNotFoundError:
    # pip shows the build's last lines; this one says what to do.
    sys.exit("declsift: building needs pybind11, which this Python cannot import: install Debian's "
             "pybind11-dev and python3-pybind11, and make the venv with --system-site-packages, "
             "which lets it import them")
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
LAYERS = ("source", "syntax", "extract", "batch")


def project_version():
    """The version of the CMake project, so that both builds agree."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(declsift VERSION ([0-9.]+)", text).group(1)


def sources():
    """Relative to this directory, as setuptools requires of its paths."""
    binding = sorted((HERE / "src").glob("*.cpp"))
    library = sorted(path for layer in LAYERS for path in (ROOT / layer).glob("*.cpp"))
    return [os.path.relpath(path, HERE) for path in binding + library]


class ParallelBuildExt(build_ext):
    """Compiles the extension's files in parallel; setuptools compiles one
    file at a time."""

    def build_extensions(self):
        compile_serially = self.compiler.compile
        jobs = int(os.environ.get("DECLSIFT_BUILD_JOBS") or len(os.sched_getaffinity(0)))

        def compile_in_parallel(files, *args, **kwargs):
            # The compiler makes each object's directory unless its own
            # cache says it exists, which threads fill before they make it.
            for name in self.compiler.object_filenames(files, output_dir=kwargs.get("output_dir", "")):
                os.makedirs(os.path.dirname(name) or ".", exist_ok=True)
            with ThreadPoolExecutor(max_workers=jobs) as pool:
                objects = pool.map(lambda file: compile_serially([file], *args, **kwargs), files)
                return [name for names in objects for name in names]

        self.compiler.compile = compile_in_parallel
        super().build_extensions()


extension = Extension(
    "declsift._declsift",
    sources=sources(),
    include_dirs=[str(ROOT / "include"), str(ROOT), pybind11.get_include()],
    language="c++",
    define_macros=[("DECLSIFT_VERSION", f'"{project_version()}"')],
    # After Python's own flags, so that these win: no debug information (it
    # triples the size and the build time), hidden symbols as pybind11 asks.
    extra_compile_args=["-std=c++20", "-O2", "-g0", "-fvisibility=hidden"],
    extra_link_args=["-g0"],
)

setup(version=project_version(), ext_modules=[extension], cmdclass={"build_ext": ParallelBuildExt})

"""The pip build of the package dez.

It builds libdez, libdez-read and the module with CMake from the source tree
this directory belongs to, and ships both libraries inside the package, so
nothing needs to be installed first and nothing is downloaded:

    /usr/bin/python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation ./python

DEZ_CMAKE_ARGS adds arguments to the CMake configuration (for example
-DCMAKE_CXX_COMPILER_LAUNCHER=ccache).
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent


def library_version() -> str:
    header = (SOURCE / "include" / "dez" / "version.h").read_text()
    parts = [re.search(rf"#define DEZ_VERSION_{part} (\d+)", header).group(1) for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


class CMakeBuild(build_ext):
    """Builds the module and both libraries with the project's CMake files."""

    def build_extension(self, ext: Extension) -> None:
        if not (SOURCE / "CMakeLists.txt").exists():
            raise RuntimeError(f"dez: the pip build needs the whole source tree; {SOURCE} has no CMakeLists.txt")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDEZ_BUILD_TESTS=OFF", "-DDEZ_BUILD_EXAMPLES=OFF", "-DDEZ_BUILD_TOOLS=OFF",
            "-DDEZ_BUILD_BENCH=OFF", "-DDEZ_BUILD_PYTHON=ON", "-DDEZ_PYTHON_BUNDLE=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        configure += shlex.split(os.environ.get("DEZ_CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "-j", jobs, "--target", "dez_python"], check=True)
        target = Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        module, *libraries = (build / "python" / "bundle.txt").read_text().split()
        shutil.copyfile(module, self.get_ext_fullpath(ext.name))
        for library in libraries:
            # The files the module loads, under the names it asks for.
            shutil.copyfile(library, target / Path(library).name)


setup(
    version=library_version(),
    ext_modules=[Extension("dez._dez", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)

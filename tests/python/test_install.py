"""Both ways in: the CMake install into a prefix, and pip into a virtual environment."""

import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

SOURCE = Path(os.environ["DEZ_SOURCE_DIR"])
BUILD = Path(os.environ["DEZ_BUILD_DIR"])

# Run from elsewhere, with nothing on the paths but what each way sets.
CHECK = """
import dez, pathlib, sys
document = dez.Document()
document.add_table(2, 1, name="t").fill([["a"], ["b"]])
assert dez.read(document.to_bytes()).tables[0].rows == [["a"], ["b"]]
print(pathlib.Path(dez.__file__).resolve(), dez.__version__)
"""


def clean_environment(**extra: str) -> dict:
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    environment.update(extra)
    return environment


def test_cmake_install_puts_the_package_where_debians_python_looks(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True)
    version = sysconfig.get_python_version()
    site = prefix / "lib" / f"python{version}" / "dist-packages"
    assert (site / "dez" / "__init__.pyi").exists() and (site / "dez" / "py.typed").exists()
    result = subprocess.run([sys.executable, "-c", CHECK], cwd=tmp_path, capture_output=True, text=True,
                            env=clean_environment(PYTHONPATH=str(site)), check=True)
    assert result.stdout.startswith(str(site.resolve()))


def test_pip_builds_and_installs_offline_into_a_virtual_environment(tmp_path):
    # A copy of what the pip build needs, so that the build writes nothing into the tree.
    tree = tmp_path / "dez"
    tree.mkdir()
    shutil.copy(SOURCE / "CMakeLists.txt", tree)
    for part in ("cmake", "include", "src", "python"):
        shutil.copytree(SOURCE / part, tree / part, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True)
    arguments = "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache" if shutil.which("ccache") else ""
    subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index", "--quiet",
                    str(tree / "python")], check=True, env=clean_environment(DEZ_CMAKE_ARGS=arguments))
    result = subprocess.run([str(venv / "bin" / "python"), "-c", CHECK], cwd=tmp_path, capture_output=True,
                            text=True, env=clean_environment(), check=True)
    assert result.stdout.startswith(str(venv.resolve()))
    (tmp_path / "elsewhere").mkdir()
    shutil.rmtree(tree)
    subprocess.run([str(venv / "bin" / "python"), "-c", CHECK], cwd=tmp_path / "elsewhere", env=clean_environment(),
                   check=True, capture_output=True)

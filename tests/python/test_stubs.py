"""The hand-written stubs describe the package as it is at run time."""

import os
import subprocess
import sys


def test_stubs_match_the_package(tmp_path):
    allowlist = os.path.join(os.path.dirname(__file__), "stubtest_allowlist.txt")
    result = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "dez", "--allowlist", allowlist],
        capture_output=True, text=True, cwd=tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr

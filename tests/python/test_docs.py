"""Every Python example of docs/python.md runs, in order, in one directory."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

PAGE = Path(os.environ["DEZ_SOURCE_DIR"]) / "docs" / "python.md"
EXAMPLES = re.findall(r"```python\n(.*?)```", PAGE.read_text(), re.S)


@pytest.fixture(scope="module")
def directory(tmp_path_factory):
    return tmp_path_factory.mktemp("docs")


@pytest.mark.parametrize("number", range(len(EXAMPLES)))
def test_example_runs(number, directory):
    result = subprocess.run([sys.executable, "-c", EXAMPLES[number]], cwd=directory, capture_output=True,
                            text=True)
    assert result.returncode == 0, f"example {number + 1}:\n{EXAMPLES[number]}\n{result.stderr}"


def test_the_page_has_examples():
    assert len(EXAMPLES) >= 8

"""Helpers shared by the Python package's tests."""

import re

import pytest

import dez


def masked(data: bytes) -> bytes:
    """The file's bytes with the time stamp, which changes with every save, masked."""
    return re.sub(rb"<c:LastModified>[^<]*</c:LastModified>", b"<c:LastModified>*</c:LastModified>", data)


def round_trip(document: dez.Document) -> dez.ReadDocument:
    return dez.read(document.to_bytes())


@pytest.fixture
def people() -> dez.Document:
    """A small document: a head row and two body rows."""
    document = dez.Document()
    table = document.add_table(3, 2, name="People", head_rows=1)
    table.fill([["Name", "Age"], ["Ada", "36"], ["Grace", "45"]])
    return document

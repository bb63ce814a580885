"""Reading documents back: whole, streamed, with combined styles, and errors."""

import pytest

import dez


def styled_document() -> dez.Document:
    """Styles on every level: the table's, a column's, a row's and a cell's."""
    document = dez.Document()
    table = document.add_table(3, 2, name="styled", head_rows=1)
    table.fill([["H1", "H2"], ["a", "b"], ["c", "d"]])
    table.style = dez.Style(font="Serif", color="#000000", background="#eeeeee")
    table.head_style = dez.Style(bold=True, color="#222222")
    table.set_column_style(1, dez.Style(align="right", color="#111111"))
    table.set_row_style(2, dez.Style(italic=True, background="#ffffff"))
    table.set_cell_style(2, 1, dez.Style(color="#ff0000", border_top=dez.Border(width=2)))
    return document


def test_cells_combine_table_column_row_and_cell_styles():
    styles = dez.read(styled_document().to_bytes()).tables[0].cell_styles
    base = dez.Style(font="Serif", color="#000000", background="#eeeeee")
    assert styles == [
        [base.replace(bold=True, color="#222222"), base.replace(bold=True, color="#222222", align="right")],
        [base, base.replace(align="right", color="#111111")],
        [base.replace(italic=True, background="#ffffff"),
         base.replace(italic=True, background="#ffffff", align="right", color="#ff0000",
                      border_top=dez.Border(width=2))],
    ]


def test_unstyled_cells_have_no_style():
    document = dez.Document()
    document.add_table(1, 2).fill([["a", "b"]])
    assert dez.read(document.to_bytes()).tables[0].cell_styles == [[None, None]]


@pytest.mark.parametrize("kind", ["path", "str", "bytes", "bytearray", "memoryview"])
def test_reads_paths_and_bytes(kind, tmp_path):
    data = styled_document().to_bytes()
    path = tmp_path / "styled.xml"
    path.write_bytes(data)
    source = {"path": path, "str": str(path), "bytes": data, "bytearray": bytearray(data),
              "memoryview": memoryview(data)}[kind]
    read = dez.read(source)
    assert read.file == (str(path) if kind in ("path", "str") else "<bytes>")
    assert [t.rows for t in read.tables] == [[["H1", "H2"], ["a", "b"], ["c", "d"]]]
    assert sorted(read.styles) == ["s0", "s1", "s2", "s3", "s4"]
    assert read.last_modified


def test_stream_yields_the_tables_read_gives():
    document = styled_document()
    document.add_table(2, 1, name="second").fill([["x"], ["y"]])
    data = document.to_bytes()
    whole = dez.read(data)
    with dez.stream(data) as tables:
        assert tables.styles == whole.styles
        streamed = [(t.name, t.rows, t.cell_styles, t.merges) for t in tables]
    assert streamed == [(t.name, t.rows, t.cell_styles, t.merges) for t in whole.tables]
    with pytest.raises(StopIteration):
        next(tables)


def test_closing_a_stream_ends_it():
    stream = dez.stream(styled_document().to_bytes())
    stream.close()
    assert list(stream) == []


MALFORMED = b"""<?xml version="1.0"?>
<DocRoot version="">
  <DocInfo>
    <c:Created>
"""


@pytest.mark.parametrize("read", [dez.read, lambda source: list(dez.stream(source))])
def test_errors_say_where(read, tmp_path):
    path = tmp_path / "broken.xml"
    path.write_bytes(MALFORMED)
    with pytest.raises(dez.ReadError) as failure:
        read(path)
    error = failure.value
    assert error.file == str(path) and error.line >= 4 and error.message
    assert str(error) == f"{error.file}:{error.line}:{error.column}: {error.message}"
    with pytest.raises(dez.ReadError, match="cannot open"):
        read(tmp_path / "missing.xml")


def test_code_page_and_recover():
    document = dez.Document()
    document.add_table(1, 1, name="t").set(0, 0, "Tom & Jerry")
    bare = document.to_bytes().replace(b"Tom &amp; Jerry", b"Tom & Jerry")
    with pytest.raises(dez.ReadError):
        dez.read(bare)
    recovered = dez.read(bare, recover=True)
    assert recovered.tables[0].rows == [["Tom & Jerry"]] and recovered.warnings
    cp1252 = bare.replace(b"Tom & Jerry", "Tom &amp; J\u00e9rry".encode("cp1252"))
    assert dez.read(cp1252, code_page="CP1252").tables[0].rows == [["Tom & J\u00e9rry"]]


def test_warnings_name_their_place():
    data = styled_document().to_bytes().replace(b't:styleID="s4"', b't:styleID="s99"')
    read = dez.read(data)
    assert any(w.startswith("<bytes>:") and "s99" in w for w in read.warnings)


def test_columns_and_reprs():
    read = dez.read(styled_document().to_bytes())
    table = read.tables[0]
    assert repr(read) == "<dez.ReadDocument '<bytes>': 1 table, 5 styles, 0 warnings>"
    assert repr(table) == "<dez.ReadTable 'styled': 1 head row, 2 body rows, 2 columns>"
    style_id = table.columns[1].style_id
    assert read.styles[style_id] == dez.Style(align="right", color="#111111")
    assert repr(table.columns[1]) == f"Column(width=None, style_id='{style_id}')"
    assert table.column_texts() == [["H1", "a", "c"], ["H2", "b", "d"]] and len(table) == 3
